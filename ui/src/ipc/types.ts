// Records exchanged with the back end, in the shapes it writes and reads. The bindings pass
// them on unchecked.

export interface ShotInfo {
  id: number;
  width: number;
  height: number;
  scale: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type OverlayMode = "area" | "window" | "ocr" | "record" | "t3";

export interface OverlayDisplay {
  displayId: number;
  shotId: number;
  frame: Rect;
  scale: number;
}

export interface WindowEntry {
  id: number;
  frame: Rect;
  app: string;
  title: string;
}

export interface OverlayInfo {
  mode: OverlayMode;
  display: OverlayDisplay;
  windows: WindowEntry[];
}

// What the native layer paints beneath and above an overlay's page.
// A text pill the native layer paints: a badge at its top-left corner.
export interface OverlayBadge {
  left: number;
  top: number;
  text: string;
}

// The loupe's coordinate label, centred under the loupe.
export interface OverlayLabel {
  centre: number;
  top: number;
  text: string;
}

export interface OverlayDrawState {
  highlight: Rect | null;
  style: "area" | "window";
  guides: boolean;
  pointer: { x: number; y: number } | null;
  loupe: boolean;
  badges: OverlayBadge[];
  label: OverlayLabel | null;
}

export type Selection =
  { kind: "area"; rect: Rect } | { kind: "window"; id: number } | { kind: "cancel" };

export type ExportTarget = { kind: "copy" } | { kind: "save" } | { kind: "saveAs"; path: string };

// Whole pixels, in the keys' order the back end reads.
export interface PixelRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// An export as the boxes an edit changed over the shot it was made on: the back end writes the
// boxes' pixels (RGB, or straight RGBA with `alpha`) over the crop of that shot.
export interface PatchExport {
  shot: number;
  crop: PixelRect;
  boxes: PixelRect[];
  alpha: boolean;
}

export interface RecognitionResult {
  found: "text" | "code" | "nothing";
  text: string;
}

export interface UpdateInfo {
  version: string;
}

// What the program meets on this desktop: the failure texts of the last hotkey registration
// ("{accelerator}: {reason}"), whether a tray shows its icon, whether the system's package
// manager updates it, where captures go while no save folder is set, and whether only the
// desktop's own keyboard settings can start the actions (the program can take no hotkeys).
export interface ProgramStatus {
  refusedHotkeys: string[];
  trayShown: boolean;
  updatesBySystem: boolean;
  defaultSaveFolder: string;
  shortcutsInDesktopSettings: boolean;
}

export interface DownloadProgress {
  downloaded: number;
  total: number | null;
}

export interface Hotkeys {
  fullscreen: string | null;
  area: string | null;
  t3Area: string | null;
  repeatArea: string | null;
  anyWindow: string | null;
  activeWindow: string | null;
  ocr: string | null;
  record: string | null;
  recordFullscreen: string | null;
  showApp: string | null;
}

export interface AfterCapture {
  show: boolean;
  copy: boolean;
  save: boolean;
}

export type SaveFormat = "png" | "auto";
export type AreaOpens = "editor" | "thumbnail";
export type ThumbnailClosing = "manual" | "automatic";
export type CursorCapture = "auto" | "include" | "exclude";
export type ColorFormat = "hex" | "rgb" | "cssRgba" | "oklch";

export interface Settings {
  hotkeys: Hotkeys;
  saveFolder: string | null;
  saveFormat: SaveFormat;
  downscaleOnSave: boolean;
  afterCapture: AfterCapture;
  areaOpens: AreaOpens;
  thumbnailClosing: ThumbnailClosing;
  captureCursor: CursorCapture;
  ocrRemoveLineBreaks: boolean;
  escCopies: boolean;
  escSaves: boolean;
  alwaysOnTop: boolean;
  preferActualSize: boolean;
  colorFormat: ColorFormat;
  launchAtLogin: boolean;
  t3Window: string;
  welcomeShown: boolean;
  autoUpdateCheck: boolean;
  permissionEpoch: number;
}

export type ActionId =
  | "capture-fullscreen"
  | "capture-area"
  | "capture-area-t3"
  | "capture-repeat-area"
  | "capture-any-window"
  | "capture-active-window"
  | "recognize-text"
  | "record-area"
  | "record-fullscreen"
  | "record-cancel"
  | "show-app"
  | "load-clipboard"
  | "open-file"
  | "settings"
  | "updates";

export type SettingsTabId = "general" | "hotkeys" | "t3" | "updates" | "advanced";
