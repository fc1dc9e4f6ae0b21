// The editor's status bar: colour under the pointer, size and zoom readouts, mark count.
import { sizeReadout, zoomPercent, type SizeUnit } from "../../editor/texts/texts";
import {
  formatColor,
  nextColorFormat,
  type ColorFormat,
  type RgbColor,
} from "../../editor/model/colors";
import type { EditorState } from "../../editor/state/state";

export interface StatusBarProps {
  state: EditorState;
  cursor: RgbColor | null;
  format: ColorFormat;
  onFormat: (format: ColorFormat) => void;
  unit: SizeUnit;
  onUnit: (unit: SizeUnit) => void;
  zoom: number;
  onZoomToggle: () => void;
}

export function StatusBar(props: StatusBarProps) {
  const { state, cursor, format, unit, zoom } = props;
  const doc = state.doc;
  const readout = cursor === null ? "—" : formatColor(cursor, format);
  const size = sizeReadout(doc.crop, state.selection, doc.scale, unit);
  const percent = zoomPercent(zoom);
  return (
    <footer class="statusbar">
      <button
        type="button"
        title="Klicken wechselt das Format, Tab kopiert"
        aria-label={`Farbe ${readout}`}
        onClick={() => props.onFormat(nextColorFormat(format))}
      >
        <span
          class="swatch"
          style={{ background: cursor === null ? "transparent" : formatColor(cursor, "hex") }}
        />
        {readout}
        <span class="hint-tab">Tab kopiert</span>
      </button>
      <button
        type="button"
        title="Klicken wechselt zwischen Punkten und Pixeln"
        aria-label={`${size.label} ${size.value}`}
        onClick={() => props.onUnit(unit === "pt" ? "px" : "pt")}
      >
        {size.value}
      </button>
      <button
        type="button"
        title="Klicken wechselt zwischen 100 % und Einpassen"
        aria-label={`Zoom ${percent}`}
        onClick={props.onZoomToggle}
      >
        {percent}
      </button>
      <span class="count">Markierungen {doc.marks.length}</span>
    </footer>
  );
}
