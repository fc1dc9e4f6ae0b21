// The dashed border around the recorded region; red while the recording runs. Its window lets
// the pointer through and is shaped to the border's ring.
import "./recording.css";
import { useRecordingStart } from "./use-recording-start";

export function RecordingFrame() {
  const running = useRecordingStart() !== null;
  return <div class={running ? "recording-frame running" : "recording-frame"} />;
}
