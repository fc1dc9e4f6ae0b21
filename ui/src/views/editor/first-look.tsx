// The reduced first look at a shot, shown in the canvas's place and size until the full image
// is decoded. The decoded element itself is placed, not a new one with its URL: a new element
// would be decoded again while the frame is painted.
import { useLayoutEffect, useRef } from "preact/hooks";

export function FirstLook({
  image,
  width,
  height,
}: {
  image: HTMLImageElement;
  width: number;
  height: number;
}) {
  const holder = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = holder.current;
    if (element === null) return;
    image.className = "first-look";
    image.alt = "";
    image.draggable = false;
    element.replaceChildren(image);
    return () => image.remove();
  }, [image]);
  useLayoutEffect(() => {
    image.style.width = `${width}px`;
    image.style.height = `${height}px`;
  }, [image, width, height]);
  return <div ref={holder} />;
}
