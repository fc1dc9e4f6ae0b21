import { useEffect, useState } from "preact/hooks";
import { onRecordingStarted, queryRecordingElapsed } from "../../ipc";

// The page clock's reading when "recording-started" last arrived; null until then. A page that
// subscribed only after the event (a cold web view takes up to a second) asks once whether the
// recording runs already, and dates its start back by the time it has run.
export function useRecordingStart(): number | null {
  const [start, setStart] = useState<number | null>(null);
  useEffect(() => {
    let stop: (() => void) | null = null;
    let unmounted = false;
    void onRecordingStarted(() => setStart(Date.now())).then(async (unlisten) => {
      if (unmounted) {
        unlisten();
        return;
      }
      stop = unlisten;
      try {
        const elapsed = await queryRecordingElapsed();
        if (elapsed !== null && !unmounted) setStart((known) => known ?? Date.now() - elapsed);
      } catch (error: unknown) {
        console.error(error);
      }
    });
    return () => {
      unmounted = true;
      stop?.();
    };
  }, []);
  return start;
}
