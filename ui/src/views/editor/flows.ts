// The flows that take the annotated image out of the editor. Each renders the document as it
// stands when the flow starts, so later edits never reach an export under way.
import { ocrMessage, savedName } from "../../editor/texts/texts";
import {
  bmpOfPixels,
  exportDocumentBmp,
  exportDocumentPng,
  recognitionRegion,
  regionPng,
} from "../../editor/render/export";
import type { EditorDocument, Rect } from "../../editor/model/types";
import type { FramePixels } from "../../editor/render/layers";
import type { SurfaceImage } from "../../editor/render/surface";
import {
  closeWindow,
  exportImage,
  pinImage,
  recognizeText,
  type ExportTarget,
  type Settings,
} from "../../ipc";
import { saveDialog } from "../../ipc/shell";

export interface FlowContext {
  // The full image; while the editor still shows a reduced first look, it waits for it.
  readonly image: () => Promise<SurfaceImage>;
  readonly doc: () => EditorDocument;
  // The shown canvas's last frame as export draws this document, when it drew just that.
  readonly drawn?: (image: SurfaceImage, doc: EditorDocument) => FramePixels | null;
  readonly marquee: () => Rect | null;
  readonly settings: () => Settings | null;
  readonly toast: (text: string) => void;
}

// The back end rejects with its German text; a rendering fault is an Error.
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

type Png = Uint8Array<ArrayBuffer>;

// What export_image takes: any encoded image; the back end writes the PNG itself. The canvas's
// frame, when it shows this document, gives the same pixels for copies instead of drawing
// every mark again.
async function renderForExport(context: FlowContext): Promise<{ body: Png; scale: number }> {
  const doc = context.doc();
  const image = await context.image();
  const drawn = context.drawn?.(image, doc) ?? null;
  const body =
    drawn === null
      ? exportDocumentBmp(image, doc)
      : bmpOfPixels(drawn.data, drawn.width, drawn.height);
  return { body, scale: doc.scale };
}

// A failed copy shows its text and leaves the window open, so the user knows nothing was copied.
export async function copyAndClose(context: FlowContext): Promise<void> {
  try {
    const { body, scale } = await renderForExport(context);
    await exportImage(body, scale, { kind: "copy" });
    await closeWindow();
  } catch (error) {
    console.error(error);
    context.toast(errorText(error));
  }
}

export async function exportWithToast(
  context: FlowContext,
  target: ExportTarget,
  text: string,
): Promise<void> {
  try {
    const { body, scale } = await renderForExport(context);
    const path = await exportImage(body, scale, target);
    context.toast(path === null ? text : `${text}: ${savedName(path)}`);
  } catch (error) {
    context.toast(errorText(error));
  }
}

export function saveImage(context: FlowContext): Promise<void> {
  return exportWithToast(context, { kind: "save" }, "Gespeichert");
}

export async function saveImageAs(context: FlowContext): Promise<void> {
  let path: string | null;
  try {
    path = await saveDialog({
      defaultPath: "Tovrin.png",
      filters: [{ name: "Bild", extensions: ["png", "jpg"] }],
    });
  } catch (error) {
    console.error(error);
    return;
  }
  if (path === null) return;
  await exportWithToast(context, { kind: "saveAs", path }, "Gespeichert");
}

export async function pinDocument(context: FlowContext): Promise<void> {
  try {
    const doc = context.doc();
    const png = (await exportDocumentPng(await context.image(), doc)) as Png;
    await pinImage(png, doc.scale);
  } catch (error) {
    console.error(error);
  }
}

export async function recognizeRegion(context: FlowContext): Promise<void> {
  const region = recognitionRegion(context.marquee(), context.doc().crop);
  if (region === null) return;
  context.toast("Text wird erkannt …");
  try {
    const png = (await regionPng(await context.image(), region)) as Png;
    context.toast(ocrMessage(await recognizeText(png)));
  } catch (error) {
    context.toast(errorText(error));
  }
}

// One rendering and one encoding serve both exports.
export async function escapeAndClose(context: FlowContext): Promise<void> {
  const settings = context.settings();
  try {
    if (settings !== null && (settings.escCopies || settings.escSaves)) {
      const { body, scale } = await renderForExport(context);
      if (settings.escCopies) await exportImage(body, scale, { kind: "copy" });
      if (settings.escSaves) await exportImage(body, scale, { kind: "save" });
    }
    await closeWindow();
  } catch (error) {
    console.error(error);
    context.toast(errorText(error));
  }
}

export async function closeEditor(): Promise<void> {
  try {
    await closeWindow();
  } catch (error) {
    console.error(error);
  }
}
