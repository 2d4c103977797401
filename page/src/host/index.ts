export {
  HostUnavailableError,
  currentWindowLabel,
  invoke,
  transformCallback,
  type HostEventInternals,
  type HostInternals,
  type HostMetadata,
  type InvokeArgs,
  type InvokeOptions,
} from "./bridge";
export {
  currentWindow,
  listen,
  unlisten,
  type EventHandler,
  type HostEventTarget,
  type HostEvent,
  type HostWindow,
  type ListenOptions,
  type UnlistenFn,
} from "./event";
export {
  ExistingFile,
  boardHost,
  type BoardFileHost,
  type BoardHost,
  type CloseRequestedEvent,
} from "./boardHost";
