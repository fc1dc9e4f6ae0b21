// The control that records one hotkey: a click starts listening, the next key press that makes
// an accelerator is taken, Escape, a second click or leaving the button ends it unchanged.
// While it listens the program's hotkeys are suspended, so pressing one records it instead of
// running its action.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { resumeHotkeys, suspendHotkeys } from "../../ipc";
import { fireAndForget } from "../../base/fire";
import { acceleratorFromEvent, recorderCaption } from "./accelerators";
import "./accelerators.css";

// Exists exactly as long as one listening period; shows nothing.
export function HotkeyListener({
  onShortcut,
  onCancel,
}: {
  onShortcut: (accelerator: string) => void;
  onCancel: () => void;
}) {
  // The handler is attached once; it always calls the latest callbacks.
  const latest = useRef({ onShortcut, onCancel });
  latest.current = { onShortcut, onCancel };
  // Attached before the button shows "listening": a key pressed as soon as it reads so is
  // taken, not lost to an effect that runs after the next paint.
  useLayoutEffect(() => {
    fireAndForget(suspendHotkeys)();
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.code === "Escape") {
        latest.current.onCancel();
        return;
      }
      const accelerator = acceleratorFromEvent(event);
      if (accelerator !== null) latest.current.onShortcut(accelerator);
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      fireAndForget(resumeHotkeys)();
    };
  }, []);
  return null;
}

export function HotkeyRecorder({
  value,
  onChange,
}: {
  value: string | null;
  onChange: (accelerator: string | null) => void;
}) {
  const [listening, setListening] = useState(false);
  return (
    <div class="recorder">
      {listening && (
        <HotkeyListener
          onShortcut={(accelerator) => {
            onChange(accelerator);
            setListening(false);
          }}
          onCancel={() => setListening(false)}
        />
      )}
      <button
        type="button"
        class={listening ? "recording" : undefined}
        onClick={(event) => {
          // Leaving the button ends listening, so it must hold the focus while it listens.
          event.currentTarget.focus();
          setListening(!listening);
        }}
        onBlur={() => setListening(false)}
      >
        {recorderCaption(listening, value)}
      </button>
      {value !== null && !listening && (
        <button
          type="button"
          class="clear"
          aria-label="Kürzel entfernen"
          onClick={() => onChange(null)}
        >
          ×
        </button>
      )}
    </div>
  );
}
