// The host operations of the page, typed. With the event bindings beside it, this is the only
// code that names the host's commands and their arguments. The board file and the board view
// receive these operations as one object, so a test hands both one stand-in.
import { currentWindowLabel, invoke } from "./bridge";
import { currentWindow } from "./event";

/** The base-directory code of the application's per-user local-data folder. */
export const APP_LOCAL_DATA = 15;

/** How a write treats a file that is already there. */
export enum ExistingFile {
  /** Empty it and write the new content. */
  Replace,
  /** Refuse the write and leave the file alone. */
  Keep,
}

/** What the listener of a close request is handed. */
export interface CloseRequestedEvent {
  /** Tells the binding that the listener destroys the window itself. */
  preventDefault(): void;
}

/**
 * Every host operation that loading and saving the board use. All of them answer asynchronously;
 * a failure rejects the promise (the caller drops it).
 */
export interface BoardFileHost {
  /** Whether `name` exists in the local-data folder. */
  exists(name: string): Promise<boolean>;
  /** The bytes of `name` in the local-data folder, unchanged. */
  readFile(name: string): Promise<Uint8Array>;
  /** Creates the local-data folder and any missing parent; succeeds when it exists. */
  createDataFolder(): Promise<void>;
  /** Writes `bytes` as the whole content of `name` in the local-data folder. */
  writeFile(name: string, bytes: Uint8Array, existing: ExistingFile): Promise<void>;
  /**
   * Subscribes `listener` to the close requests of this window; resolves with the function that
   * ends the subscription. Once the listener's promise settles the window is destroyed, unless the
   * listener called `preventDefault`.
   */
  onCloseRequested(listener: (event: CloseRequestedEvent) => Promise<void>): Promise<() => void>;
  /** Destroys this window without a further close request. */
  destroyWindow(): Promise<void>;
}

/**
 * Every host operation of the page: those of the board file, and the pin and the opener of the
 * board view. A failure rejects the promise.
 */
export interface BoardHost extends BoardFileHost {
  /** Keeps this window above the others, or lets it go back among them. */
  setAlwaysOnTop(on: boolean): Promise<void>;
  /** Opens a file or folder with the system's default handler. */
  openPath(path: string): Promise<void>;
  /** Opens a web address with the system's default handler. */
  openUrl(url: string): Promise<void>;
}

const CLOSE_REQUESTED = "host://close-requested";

function fileArgs(name: string) {
  return { path: name, options: { baseDir: APP_LOCAL_DATA } };
}

function asBytes(answer: unknown): Uint8Array {
  // A raw answer arrives as an ArrayBuffer over the command origin and as a list of byte values
  // over the message channel.
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) {
    return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  }
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error("the host answered a file read with something other than bytes");
}

/** The host operations of the real program. */
export const boardHost: BoardHost = {
  async exists(name) {
    return (await invoke("plugin:fs|exists", fileArgs(name))) === true;
  },
  async readFile(name) {
    return asBytes(await invoke("plugin:fs|read_text_file", fileArgs(name)));
  },
  async createDataFolder() {
    await invoke("plugin:fs|mkdir", {
      path: ".",
      options: { baseDir: APP_LOCAL_DATA, recursive: true },
    });
  },
  async writeFile(name, bytes, existing) {
    const options =
      existing === ExistingFile.Keep
        ? { baseDir: APP_LOCAL_DATA, createNew: true }
        : { baseDir: APP_LOCAL_DATA };
    await invoke("plugin:fs|write_text_file", bytes, {
      headers: { path: encodeURIComponent(name), options: JSON.stringify(options) },
    });
  },
  async onCloseRequested(listener) {
    const unlisten = await currentWindow().listen<null>(CLOSE_REQUESTED, () => {
      let prevented = false;
      void listener({ preventDefault: () => (prevented = true) })
        .catch(() => {})
        .then(() => (prevented ? undefined : boardHost.destroyWindow()))
        .catch(() => {});
    });
    return () => void unlisten().catch(() => {});
  },
  async destroyWindow() {
    await invoke("plugin:window|destroy", { label: currentWindowLabel() });
  },
  async setAlwaysOnTop(on) {
    await invoke("plugin:window|set_always_on_top", { label: currentWindowLabel(), value: on });
  },
  async openPath(path) {
    await invoke("plugin:opener|open_path", { path });
  },
  async openUrl(url) {
    await invoke("plugin:opener|open_url", { url });
  },
};
