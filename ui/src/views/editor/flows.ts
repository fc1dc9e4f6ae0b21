// The flows that take the annotated image out of the editor. Each renders the document as it
// stands when the flow starts, so later edits never reach an export under way.
import { ocrMessage, savedName } from "../../editor/texts/texts";
import {
  exportBody,
  exportDocumentBmp,
  exportDocumentPng,
  recognitionRegion,
  regionPng,
  renderedPixels,
  type ExportBody,
} from "../../editor/render/export";
import type { EditorDocument, Rect } from "../../editor/model/types";
import type { Box } from "../../editor/render/box";
import type { ExportPixels } from "../../editor/render/layers";
import type { SurfaceImage } from "../../editor/render/surface";
import {
  closeWindow,
  exportImage,
  exportPatches,
  pinImage,
  recognizeText,
  type ExportTarget,
  type PixelRect,
  type Settings,
} from "../../ipc";
import { saveDialog } from "../../ipc/shell";

export interface FlowContext {
  // Runs `work` on the full image, waiting for it while the editor still shows a reduced first
  // look. The image stays whole until the work ends, even when the window hides meanwhile.
  readonly withImage: <T>(work: (image: SurfaceImage) => Promise<T>) => Promise<T>;
  readonly doc: () => EditorDocument;
  // The shown canvas's last frame as export draws this document, when it drew just that.
  readonly drawn?: (image: SurfaceImage, doc: EditorDocument) => ExportPixels | null;
  // The id of the shot the image is, which the back end holds; null: none.
  readonly shot?: () => number | null;
  readonly selection: () => Rect | null;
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

// The back end's answer to boxes over a shot it no longer holds.
const shotGone = "Bild ist nicht mehr vorhanden";

// An export rendered once for any number of targets.
interface Rendered {
  readonly doc: EditorDocument;
  readonly image: SurfaceImage;
  readonly shot: number | null;
  sent: ExportBody;
}

// The canvas's frame, when it shows this document, gives the same pixels as drawing every mark
// again. When the back end holds the shot, only the boxes the marks changed are sent. The
// sending runs within `work`: a fallback to the whole image draws from the image again.
function withRendered<T>(context: FlowContext, work: (rendered: Rendered) => Promise<T>) {
  const doc = context.doc();
  return context.withImage((image) => {
    const shot = context.shot?.() ?? null;
    const pixels = context.drawn?.(image, doc) ?? renderedPixels(image, doc);
    return work({ doc, image, shot, sent: exportBody(pixels, doc, shot !== null) });
  });
}

function pixelRect(box: Box): PixelRect {
  return { x: box.x0, y: box.y0, width: box.x1 - box.x0, height: box.y1 - box.y0 };
}

// Sends the export; boxes over a shot dropped meanwhile go again as the whole image, drawn
// afresh from the document (the canvas may show later edits by now).
async function send(rendered: Rendered, target: ExportTarget): Promise<string | null> {
  const { doc, sent, shot } = rendered;
  if (sent.kind === "patches" && shot !== null) {
    const { x, y, width, height } = doc.crop;
    const patch = { shot, crop: { x, y, width, height }, boxes: sent.boxes.map(pixelRect) };
    try {
      return await exportPatches(sent.body, doc.scale, target, { ...patch, alpha: sent.alpha });
    } catch (error) {
      if (error !== shotGone) throw error;
      rendered.sent = { kind: "image", body: exportDocumentBmp(rendered.image, doc) };
    }
  }
  return exportImage(rendered.sent.body, doc.scale, target);
}

// A failed copy shows its text and leaves the window open, so the user knows nothing was copied.
export async function copyAndClose(context: FlowContext): Promise<void> {
  try {
    await withRendered(context, (rendered) => send(rendered, { kind: "copy" }));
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
    const path = await withRendered(context, (rendered) => send(rendered, target));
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
    const png = (await context.withImage((image) => exportDocumentPng(image, doc))) as Png;
    await pinImage(png, doc.scale);
  } catch (error) {
    console.error(error);
  }
}

export async function recognizeRegion(context: FlowContext): Promise<void> {
  const region = recognitionRegion(context.selection(), context.doc().crop);
  if (region === null) return;
  context.toast("Text wird erkannt …");
  try {
    const png = (await context.withImage((image) => regionPng(image, region))) as Png;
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
      await withRendered(context, async (rendered) => {
        if (settings.escCopies) await send(rendered, { kind: "copy" });
        if (settings.escSaves) await send(rendered, { kind: "save" });
      });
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
