import { useEffect, useState } from "preact/hooks";
import { onRecordingStarted } from "../../ipc";

// The page clock's reading when "recording-started" last arrived; null until then.
export function useRecordingStart(): number | null {
  const [start, setStart] = useState<number | null>(null);
  useEffect(() => {
    let stop: (() => void) | null = null;
    let unmounted = false;
    void onRecordingStarted(() => setStart(Date.now())).then((unlisten) => {
      if (unmounted) unlisten();
      else stop = unlisten;
    });
    return () => {
      unmounted = true;
      stop?.();
    };
  }, []);
  return start;
}
