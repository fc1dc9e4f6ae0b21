// The tool rail and the options panel beside the canvas; both read the editor state and change
// it only through reducer actions.
import type { ComponentChildren } from "preact";
import { fireAndForget } from "../../base/fire";
import { IconButton, Kbd, VisuallyHidden } from "../../controls";
import { shortcutLabel } from "../../base/platform";
import {
  ArrowIcon,
  ConcealIcon,
  CounterIcon,
  CropIcon,
  FreehandIcon,
  HighlightIcon,
  LineIcon,
  OvalIcon,
  RectIcon,
  SelectIcon,
  SettingsIcon,
  SpotlightIcon,
  TextIcon,
  type IconComponent,
} from "../../icons";
import {
  fontSizes,
  highlighterPalette,
  markPalette,
  sizeLabels,
  strokeSizes,
} from "../../editor/model/marks";
import type {
  ArrowStyle,
  ConcealMode,
  FillMode,
  TextStyle,
  ToolId,
  ToolStyle,
} from "../../editor/model/types";
import { markKinds } from "../../editor/kinds/registry";
import type { EditorAction, EditorState } from "../../editor/state/state";
import { toolEntry, toolTable, toolTooltip } from "../../editor/tools/table";
import { runAction } from "../../ipc";

export const toolIcons: Readonly<Record<ToolId, IconComponent>> = {
  select: SelectIcon,
  arrow: ArrowIcon,
  text: TextIcon,
  rect: RectIcon,
  oval: OvalIcon,
  line: LineIcon,
  freehand: FreehandIcon,
  highlight: HighlightIcon,
  conceal: ConcealIcon,
  spotlight: SpotlightIcon,
  counter: CounterIcon,
};

type Dispatch = (action: EditorAction) => void;

export function ToolRail({ state, dispatch }: { state: EditorState; dispatch: Dispatch }) {
  return (
    <nav class="rail" aria-label="Werkzeuge">
      {toolTable.map((entry) => {
        const Icon = toolIcons[entry.tool];
        return (
          <IconButton
            key={entry.tool}
            tooltip={toolTooltip(entry)}
            active={state.tool === entry.tool}
            onClick={() => dispatch({ type: "setTool", tool: entry.tool })}
          >
            <Icon />
            <span class="key">{entry.key.toUpperCase()}</span>
          </IconButton>
        );
      })}
      <hr />
      <IconButton
        tooltip="Zuschneiden (↩)"
        disabled={state.selection === null}
        onClick={() => dispatch({ type: "crop" })}
      >
        <CropIcon />
      </IconButton>
      <span class="rail-spacer" />
      <IconButton
        tooltip={`Einstellungen (${shortcutLabel("⌘,")})`}
        onClick={fireAndForget(() => runAction("settings"))}
      >
        <SettingsIcon />
      </IconButton>
    </nav>
  );
}

export function OptionRow({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    <div class="option">
      <span class="option-label">{label}</span>
      {children}
    </div>
  );
}

export interface Segment<T> {
  label: string;
  title: string;
  value: T;
}

export function SegmentedControl<T>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly Segment<T>[];
  onChange: (value: T) => void;
}) {
  return (
    <OptionRow label={label}>
      <div class="segmented">
        {options.map((option) => (
          <button
            key={String(option.value)}
            type="button"
            title={option.title}
            aria-pressed={option.value === value}
            class={option.value === value ? "active" : undefined}
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </button>
        ))}
      </div>
    </OptionRow>
  );
}

function Palette({
  colors,
  current,
  pressed,
  onPick,
  children,
}: {
  colors: readonly string[];
  current: string;
  pressed: boolean;
  onPick: (color: string) => void;
  children?: ComponentChildren;
}) {
  return (
    <div class="palette">
      {colors.map((color) => (
        <button
          key={color}
          type="button"
          class={color === current ? "color active" : "color"}
          style={{ background: color }}
          aria-label={color}
          aria-pressed={pressed ? color === current : undefined}
          onClick={() => onPick(color)}
        />
      ))}
      {children}
    </div>
  );
}

const sized = (sizes: readonly number[], title: string): Segment<number>[] =>
  sizes.map((size, i) => ({
    label: sizeLabels[i] ?? "",
    title: `${title} ${size} pt`,
    value: size,
  }));

export function optionsKind(state: EditorState): ToolId {
  const selected =
    state.selectedId === null ? undefined : state.doc.marks.find((m) => m.id === state.selectedId);
  return selected?.kind ?? state.tool;
}

export function OptionsPanel({ state, dispatch }: { state: EditorState; dispatch: Dispatch }) {
  const kind = optionsKind(state);
  const style = state.style;
  const entry = toolEntry(kind);
  const Icon = toolIcons[kind];
  const set = (patch: Partial<ToolStyle>) => dispatch({ type: "setStyle", style: patch });
  // A control for each style field the kind takes.
  const fields: readonly string[] = kind === "select" ? [] : Object.values(markKinds[kind].style);
  const takes = (field: keyof ToolStyle) => fields.includes(field);
  return (
    <div class="options">
      <div class="options-head">
        <Icon />
        <span>{entry.label}</span>
        <Kbd>{entry.key.toUpperCase()}</Kbd>
      </div>
      {takes("arrowStyle") && (
        <SegmentedControl<ArrowStyle>
          label="Spitze"
          value={style.arrowStyle}
          options={[
            { label: "Gefüllt", title: "Gefüllte Spitze", value: "solid" },
            { label: "Offen", title: "Offene Spitze", value: "open" },
          ]}
          onChange={(arrowStyle) => set({ arrowStyle })}
        />
      )}
      {takes("fill") && (
        <SegmentedControl<FillMode>
          label="Füllung"
          value={style.fill}
          options={[
            { label: "Rahmen", title: "Nur Umriss", value: "outline" },
            { label: "Gefüllt", title: "Gefüllte Fläche", value: "filled" },
          ]}
          onChange={(fill) => set({ fill })}
        />
      )}
      {takes("dashed") && (
        <SegmentedControl
          label="Linie"
          value={style.dashed}
          options={[
            { label: "Durchgezogen", title: "Durchgezogene Linie", value: false },
            { label: "Gestrichelt", title: "Gestrichelte Linie", value: true },
          ]}
          onChange={(dashed) => set({ dashed })}
        />
      )}
      {takes("concealMode") && (
        <SegmentedControl<ConcealMode>
          label="Art"
          value={style.concealMode}
          options={[
            { label: "Verpixeln", title: "Grobe Pixel", value: "pixelate" },
            { label: "Weichzeichnen", title: "Unscharf", value: "blur" },
          ]}
          onChange={(concealMode) => set({ concealMode })}
        />
      )}
      {takes("fontSize") && (
        <SegmentedControl
          label="Schrift"
          value={style.fontSize}
          options={sized(fontSizes, "Schrift")}
          onChange={(fontSize) => set({ fontSize })}
        />
      )}
      {takes("textStyle") && (
        <SegmentedControl<TextStyle>
          label="Stil"
          value={style.textStyle}
          options={[
            { label: "Text", title: "Farbiger Text mit Kontur", value: "plain" },
            { label: "Etikett", title: "Text auf farbigem Grund", value: "label" },
          ]}
          onChange={(textStyle) => set({ textStyle })}
        />
      )}
      {takes("size") && (
        <SegmentedControl
          label="Stärke"
          value={style.size}
          options={sized(strokeSizes, "Stärke")}
          onChange={(size) => set({ size })}
        />
      )}
      {takes("color") && (
        <OptionRow label="Farbe">
          <Palette
            colors={markPalette}
            current={style.color}
            pressed
            onPick={(color) => set({ color })}
          >
            <label class="custom" title="Eigene Farbe">
              <VisuallyHidden>Eigene Farbe</VisuallyHidden>
              <input
                type="color"
                value={style.color}
                onInput={(event) => set({ color: event.currentTarget.value.toLowerCase() })}
              />
            </label>
          </Palette>
        </OptionRow>
      )}
      {takes("highlightColor") && (
        <OptionRow label="Markerfarbe">
          <Palette
            colors={highlighterPalette}
            current={style.highlightColor}
            pressed={false}
            onPick={(highlightColor) => set({ highlightColor })}
          />
        </OptionRow>
      )}
      {kind === "select" && (
        <span class="hint">
          Ziehen wählt einen Bereich.
          <br />↩ schneidet zu, Tab kopiert die Farbe.
        </span>
      )}
    </div>
  );
}
