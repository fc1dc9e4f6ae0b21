// The page's one event entry. The back end calls `window.__ipc_event(name, payloadJson)` in
// every page; subscriptions are page-local, so a page hears every emission of a name it
// listens to, whichever window it was addressed to. The shell is told about each subscription
// as well, but only as a courtesy: delivery does not depend on it, so its failure is logged.
import { invoke } from "./transport";

type Listener = (payload: unknown) => void;

declare global {
  interface Window {
    __ipc_event?: (name: string, payloadJson: string) => void;
  }
}

const listeners = new Map<string, Map<number, Listener>>();
let nextHandler = 1;

function deliver(name: string, payloadJson: string): void {
  const named = listeners.get(name);
  if (!named || named.size === 0) return;
  let payload: unknown;
  try {
    payload = JSON.parse(payloadJson);
  } catch (error) {
    console.error(`Ereignis ${name} mit unlesbarem Inhalt`, error);
    return;
  }
  // A copy, so a listener that unsubscribes (or subscribes) meanwhile does not skip another.
  for (const listener of [...named.values()]) {
    try {
      listener(payload);
    } catch (error) {
      console.error(error);
    }
  }
}

// Installed once when this module loads, before any view subscribes.
(globalThis as { __ipc_event?: typeof deliver }).__ipc_event = deliver;

function tellShell(command: string, args: object): void {
  invoke(command, args).catch((error: unknown) => console.error(error));
}

// Subscribes to an event name for any target; resolves with the unsubscribe operation.
export function listen<T>(name: string, callback: (payload: T) => void): Promise<() => void> {
  const handler = nextHandler++;
  let named = listeners.get(name);
  if (!named) {
    named = new Map();
    listeners.set(name, named);
  }
  named.set(handler, callback as Listener);
  tellShell("plugin:event|listen", { event: name, target: { kind: "Any" }, handler });
  let subscribed = true;
  return Promise.resolve(() => {
    if (!subscribed) return;
    subscribed = false;
    listeners.get(name)?.delete(handler);
    tellShell("plugin:event|unlisten", { event: name, eventId: handler });
  });
}
