// A pinned image: the shot filling its own small window, moved by dragging, with three zoom
// levels, a translucent mode, a copy and a close in its own context menu.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import { useWindowDrag } from "../../controls";
import { createClickCounter } from "../../editor/tools/clicks";
import { useShot } from "../../hooks";
import { blobBytes, closeWindow, exportImage, fetchPinShot } from "../../ipc";
import { setWindowSize } from "../../ipc/shell";
import "./pin.css";

export const pinZooms = [0.5, 1, 2] as const;

// Logical window size of an image pinned at `scale`, at a zoom level.
export function pinWindowSize(
  width: number,
  height: number,
  scale: number,
  zoom: number,
): { width: number; height: number } {
  return { width: (width / scale) * zoom, height: (height / scale) * zoom };
}

// The zoom a pin opens at: the largest level up to 100 % whose window fits the display's work
// area; a window larger than that at every level is fitted into it. A pin of a full-screen
// capture at 100 % would cover the whole screen, panels and all.
export function openingZoom(
  width: number,
  height: number,
  scale: number,
  area: { width: number; height: number },
): number {
  const whole = pinWindowSize(width, height, scale, 1);
  const fits = (zoom: number) =>
    whole.width * zoom <= area.width && whole.height * zoom <= area.height;
  const level = [...pinZooms].reverse().find((zoom) => zoom <= 1 && fits(zoom));
  if (level !== undefined) return level;
  return Math.min(area.width / whole.width, area.height / whole.height);
}

const close = fireAndForget(closeWindow);

export function PinView() {
  const shot = useShot(fetchPinShot);
  const [zoom, setZoom] = useState(1);
  const [translucent, setTranslucent] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const clicks = useMemo(createClickCounter, []);
  // The window moves with the pointer, so a press after a move lands where the move began: it
  // must not finish a double click.
  const drag = useWindowDrag(false, () => clicks.reset());
  const menuRef = useRef(menu);
  menuRef.current = menu;

  // The back end opens the window at 100 %; one too large for the work area starts smaller.
  useEffect(() => {
    if (shot === null) return;
    const { width, height, scale } = shot.info;
    const area = { width: screen.availWidth, height: screen.availHeight };
    if (!(area.width > 0 && area.height > 0)) return;
    const start = openingZoom(width, height, scale, area);
    if (start === 1) return;
    setZoom(start);
    const size = pinWindowSize(width, height, scale, start);
    fireAndForget(() => setWindowSize(size.width, size.height))();
  }, [shot]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  if (shot === null) return null;
  const { width, height, scale } = shot.info;

  const chooseZoom = (level: number) => {
    setZoom(level);
    setMenu(null);
    const size = pinWindowSize(width, height, scale, level);
    fireAndForget(() => setWindowSize(size.width, size.height))();
  };

  const copy = () => {
    setMenu(null);
    fireAndForget(async () => exportImage(await blobBytes(shot.blob), scale, { kind: "copy" }))();
  };

  return (
    <div class="pin" style={{ opacity: translucent ? 0.5 : 1 }}>
      <button
        type="button"
        class="pin-surface"
        title="Ziehen verschiebt, Rechtsklick zeigt Optionen, Doppelklick schließt"
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          setMenu(null);
          // Counted here: the window move takes the pointer, so the platform's own double
          // click may never arrive.
          if (clicks.press(event.pointerId, event.timeStamp, event.clientX, event.clientY) >= 2) {
            close();
            return;
          }
          drag.onPointerDown(event);
        }}
        onPointerMove={drag.onPointerMove}
        onPointerUp={drag.onPointerUp}
        onPointerCancel={drag.onPointerCancel}
        onContextMenu={(event) => {
          event.preventDefault();
          setMenu({ x: event.clientX, y: event.clientY });
        }}
      >
        <img src={shot.image.src} alt="Angepinntes Bild" draggable={false} />
      </button>
      {menu !== null && (
        <div class="context-menu" role="menu" style={{ left: `${menu.x}px`, top: `${menu.y}px` }}>
          {pinZooms.map((level) => (
            <button
              key={level}
              type="button"
              role="menuitem"
              class={level === zoom ? "active" : undefined}
              onClick={() => chooseZoom(level)}
            >
              {`${level * 100} %`}
            </button>
          ))}
          <hr />
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setTranslucent(!translucent);
              setMenu(null);
            }}
          >
            {translucent ? "Deckend" : "Halbtransparent"}
          </button>
          <button type="button" role="menuitem" onClick={copy}>
            Kopieren
          </button>
          <button type="button" role="menuitem" onClick={close}>
            Schließen
          </button>
        </div>
      )}
    </div>
  );
}
