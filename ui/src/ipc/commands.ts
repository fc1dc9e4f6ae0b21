// One binding per back-end command and event the views use. None of them catches: a failed
// command rejects with the back end's text and the calling view decides.
import { listen } from "./events";
import { invoke, invokeWithParams, type RawBody } from "./transport";
import type {
  ActionId,
  DownloadProgress,
  ExportTarget,
  OverlayDrawState,
  OverlayInfo,
  PatchExport,
  ProgramStatus,
  RecognitionResult,
  Selection,
  Settings,
  SettingsTabId,
  ShotInfo,
  UpdateInfo,
} from "./types";

async function dropped(reply: Promise<unknown>): Promise<void> {
  await reply;
}

export function fetchCurrentShot(): Promise<ShotInfo | null> {
  return invoke("current_shot");
}

// The PNG bytes as an image blob. Blobs are fine inside the page; only request bodies must not
// be Blobs.
export async function fetchShotPng(id: number): Promise<Blob> {
  const bytes = await invoke<Uint8Array<ArrayBuffer>>("shot_png", { id });
  return new Blob([bytes], { type: "image/png" });
}

// The shot shrunk by a whole factor, for a first look while the PNG is on its way: JPEG bytes
// for an opaque shot, PNG otherwise (factor 1 answers the PNG itself).
export async function fetchShotReduced(id: number, factor: number): Promise<Blob> {
  const bytes = await invoke<Uint8Array<ArrayBuffer>>("shot_reduced", { id, factor });
  const jpeg = bytes[0] === 0xff && bytes[1] === 0xd8;
  return new Blob([bytes], { type: jpeg ? "image/jpeg" : "image/png" });
}

export function onShotReady(callback: (info: ShotInfo) => void): Promise<() => void> {
  return listen<ShotInfo>("shot-ready", callback);
}

export function onRecordingStarted(callback: () => void): Promise<() => void> {
  return listen<unknown>("recording-started", () => callback());
}

// How long the running recording has run, in milliseconds; null while none runs.
export function queryRecordingElapsed(): Promise<number | null> {
  return invoke("recording_elapsed");
}

export function runAction(id: ActionId): Promise<void> {
  return dropped(invoke("run_action", { id }));
}

export function getSettings(): Promise<Settings> {
  return invoke("get_settings");
}

export function setSettings(settings: Settings): Promise<string[]> {
  return invoke("set_settings", { settings });
}

export function suspendHotkeys(): Promise<void> {
  return dropped(invoke("suspend_hotkeys"));
}

export function resumeHotkeys(): Promise<string[]> {
  return invoke("resume_hotkeys");
}

export function queryProgramStatus(): Promise<ProgramStatus> {
  return invoke("program_status");
}

// Rejects with a German text when the chosen folder cannot be written.
export function chooseSaveFolder(): Promise<string | null> {
  return invoke("choose_save_folder");
}

export function getOverlayInfo(): Promise<OverlayInfo | null> {
  return invoke("overlay_info");
}

// The pin's image is drawn: its window may be shown.
export function pinReady(): Promise<void> {
  return dropped(invoke("pin_ready"));
}

export function overlayReady(): Promise<void> {
  return dropped(invoke("overlay_ready"));
}

export function finishOverlay(selection: Selection): Promise<void> {
  return dropped(invoke("overlay_finish", { selection }));
}

// The shell's own, for overlays only.
export function sendOverlayDrawState(state: OverlayDrawState): Promise<void> {
  return dropped(invoke("plugin:overlay|draw", state));
}

// `scale` first, `target` second: the order the back end's reader names faults in.
export function exportImage(
  png: RawBody,
  scale: number,
  target: ExportTarget,
): Promise<string | null> {
  return invokeWithParams("export_image", png, { scale, target });
}

// The boxes' pixels, one box after another, each row by row. `scale` and `target` first, then
// the patch record's keys: the order the back end's reader names faults in. Rejects with "Bild
// ist nicht mehr vorhanden" once the shot has been dropped.
export function exportPatches(
  pixels: RawBody,
  scale: number,
  target: ExportTarget,
  patch: PatchExport,
): Promise<string | null> {
  const { shot, crop, boxes, alpha } = patch;
  return invokeWithParams("export_patches", pixels, { scale, target, shot, crop, boxes, alpha });
}

export function exportShot(id: number, target: ExportTarget): Promise<string | null> {
  return invoke("export_shot", { id, target });
}

// The back end requires a scale but does not use it; the page always sends 1.
export function recognizeText(png: RawBody): Promise<RecognitionResult> {
  return invokeWithParams("recognize_text", png, { scale: 1 });
}

export function pinImage(png: RawBody, scale: number): Promise<void> {
  return dropped(invokeWithParams("pin_image", png, { scale }));
}

export function fetchPinShot(): Promise<ShotInfo | null> {
  return invoke("pin_shot");
}

export function editCurrent(): Promise<void> {
  return dropped(invoke("edit_current"));
}

export function openImages(paths: string[]): Promise<void> {
  return dropped(invoke("open_images", { paths }));
}

export function closeWindow(): Promise<void> {
  return dropped(invoke("close_window"));
}

export function copyText(text: string): Promise<void> {
  return dropped(invoke("copy_text", { text }));
}

export function queryScreenAccess(): Promise<string> {
  return invoke("screen_access");
}

export function openScreenAccessSettings(): Promise<void> {
  return dropped(invoke("open_screen_access_settings"));
}

export function restartApp(): Promise<void> {
  return dropped(invoke("restart_app"));
}

export function checkForUpdate(): Promise<UpdateInfo | null> {
  return invoke("check_for_update");
}

export function fetchAvailableUpdate(): Promise<UpdateInfo | null> {
  return invoke("available_update");
}

export function installUpdate(): Promise<void> {
  return dropped(invoke("install_update"));
}

export function onUpdateProgress(
  callback: (progress: DownloadProgress) => void,
): Promise<() => void> {
  return listen<DownloadProgress>("update-progress", callback);
}

export function onSettingsTab(callback: (tab: SettingsTabId) => void): Promise<() => void> {
  return listen<SettingsTabId>("settings-tab", callback);
}
