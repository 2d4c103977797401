// An in-memory stand-in for the host's file and window operations, for tests.
import { ExistingFile, type BoardFileHost, type CloseRequestedEvent } from "../host";

export type FakeOperation =
  "exists" | "readFile" | "createDataFolder" | "writeFile" | "listen" | "destroyWindow";

export class FakeBoardFileHost implements BoardFileHost {
  /** The local-data folder: file name to bytes. */
  readonly files = new Map<string, Uint8Array>();
  /** Every operation in the order it was asked for, with the file name where there is one. */
  readonly calls: string[] = [];
  /** Operations that reject with this text. */
  readonly failing = new Set<FakeOperation>();
  /** Operations whose answers wait until `release` is called. */
  readonly held = new Set<FakeOperation>();
  /** Names whose writes reject, whatever `failing` holds. */
  readonly refusedWrites = new Set<string | RegExp>();
  destroyed = false;
  private closeListeners = new Set<(event: CloseRequestedEvent) => Promise<void>>();
  private waiting: Array<() => void> = [];

  private async answer<T>(operation: FakeOperation, detail: string, work: () => T): Promise<T> {
    this.calls.push(detail ? `${operation} ${detail}` : operation);
    if (this.held.has(operation)) {
      await new Promise<void>((resolve) => this.waiting.push(resolve));
    }
    if (this.failing.has(operation)) throw `${operation} failed`;
    return work();
  }

  /** Lets every held answer through. */
  release(): void {
    this.held.clear();
    for (const resolve of this.waiting.splice(0)) resolve();
  }

  text(name: string): string | undefined {
    const bytes = this.files.get(name);
    return bytes && new TextDecoder().decode(bytes);
  }

  writesOf(name: string): number {
    return this.calls.filter((call) => call === `writeFile ${name}`).length;
  }

  exists(name: string) {
    return this.answer("exists", name, () => this.files.has(name));
  }
  readFile(name: string) {
    return this.answer("readFile", name, () => {
      const bytes = this.files.get(name);
      if (!bytes) throw "no such file";
      return bytes.slice();
    });
  }
  createDataFolder() {
    return this.answer("createDataFolder", "", () => {});
  }
  writeFile(name: string, bytes: Uint8Array, existing: ExistingFile) {
    return this.answer("writeFile", name, () => {
      for (const refused of this.refusedWrites) {
        if (typeof refused === "string" ? refused === name : refused.test(name)) {
          throw "No space left on device (os error 28)";
        }
      }
      if (existing === ExistingFile.Keep && this.files.has(name)) throw "file exists";
      this.files.set(name, bytes.slice());
    });
  }
  onCloseRequested(listener: (event: CloseRequestedEvent) => Promise<void>) {
    return this.answer("listen", "", () => {
      // Each subscription is its own, as the host keeps them.
      const subscription = (event: CloseRequestedEvent) => listener(event);
      this.closeListeners.add(subscription);
      return () => {
        this.closeListeners.delete(subscription);
      };
    });
  }
  destroyWindow() {
    return this.answer("destroyWindow", "", () => {
      this.destroyed = true;
    });
  }

  /** How many subscriptions to close requests are live. */
  get listeners(): number {
    return this.closeListeners.size;
  }

  /**
   * Raises a close request as the host delivers it: without a subscription the window goes at
   * once. Resolves when every listener has finished.
   */
  async requestClose(): Promise<void> {
    if (this.closeListeners.size === 0) {
      this.destroyed = true;
      return;
    }
    let prevented = false;
    const event = { preventDefault: () => (prevented = true) };
    await Promise.all([...this.closeListeners].map((listener) => listener(event)));
    if (!prevented) this.destroyed = true;
  }
}
