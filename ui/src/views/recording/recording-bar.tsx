// The control bar beside the recorded region: Start and cancel before the recording runs, the
// running time and Stopp while it runs. Escape cancels in both states.
import "./recording.css";
import { useEffect, useLayoutEffect, useState } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import { CloseIcon, RecordIcon, StopIcon } from "../../icons";
import { runAction } from "../../ipc";
import { elapsedSeconds, elapsedText } from "./elapsed";
import { useRecordingStart } from "./use-recording-start";

const toggle = fireAndForget(() => runAction("record-area"));
const cancel = fireAndForget(() => runAction("record-cancel"));

// Refreshed every 250 ms from the start time, on the start's own phase (a layout effect runs
// with the render, not after the next paint), so each second shows at most 250 ms late.
function useElapsed(start: number | null): number {
  const [seconds, setSeconds] = useState(0);
  useLayoutEffect(() => {
    // 0:00 for a start just now; a start learnt late shows its time at once.
    setSeconds(start === null ? 0 : elapsedSeconds(Date.now(), start));
    if (start === null) return;
    const timer = setInterval(() => setSeconds(elapsedSeconds(Date.now(), start)), 250);
    return () => clearInterval(timer);
  }, [start]);
  return seconds;
}

export function RecordingBar() {
  const start = useRecordingStart();
  const seconds = useElapsed(start);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") cancel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  if (start === null) {
    return (
      <div class="recording-bar">
        <button type="button" class="recording-start" onClick={toggle}>
          <RecordIcon />
          Start
        </button>
        <span class="recording-hint">Bereit</span>
        <button
          type="button"
          class="recording-cancel"
          title="Abbrechen (Esc)"
          aria-label="Abbrechen"
          onClick={cancel}
        >
          <CloseIcon />
        </button>
      </div>
    );
  }
  return (
    <div class="recording-bar">
      <span class="recording-dot" aria-hidden="true" />
      <span class="recording-time">{elapsedText(seconds)}</span>
      <button type="button" class="recording-stop" onClick={toggle}>
        <StopIcon />
        Stopp
      </button>
    </div>
  );
}
