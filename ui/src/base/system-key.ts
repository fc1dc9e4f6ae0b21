// WebKitGTK reports the Super key as key "Super", code "OSLeft"/"OSRight", and never sets
// `metaKey` while it is held. One page-wide tracker follows it from key events, so every view
// (editor shortcuts, wheel zoom, the hotkey recorder) can ask whether the system key is down.

const systemKeyCodes: ReadonlySet<string> = new Set(["OSLeft", "OSRight", "MetaLeft", "MetaRight"]);

let held = false;
let installedOn: EventTarget | null = null;

export function isSystemKeyCode(code: string): boolean {
  return systemKeyCodes.has(code);
}

function onKeyDown(event: Event): void {
  if (isSystemKeyCode((event as KeyboardEvent).code)) held = true;
}

function onKeyUp(event: Event): void {
  if (isSystemKeyCode((event as KeyboardEvent).code)) held = false;
}

function onBlur(): void {
  held = false;
}

// Starts tracking on `target` (the window); capture phase, so views that stop propagation
// still let the tracker see the key. Calling it again is harmless.
export function installSystemKeyTracker(target: EventTarget = window): void {
  if (installedOn === target) return;
  installedOn?.removeEventListener("keydown", onKeyDown, true);
  installedOn?.removeEventListener("keyup", onKeyUp, true);
  installedOn?.removeEventListener("blur", onBlur);
  target.addEventListener("keydown", onKeyDown, true);
  target.addEventListener("keyup", onKeyUp, true);
  target.addEventListener("blur", onBlur);
  installedOn = target;
  held = false;
}

// True when the event carries `metaKey` or the tracker has seen the system key go down.
export function systemKeyHeld(event?: { readonly metaKey: boolean }): boolean {
  return (event?.metaKey ?? false) || held;
}
