import { useEffect, useState } from "preact/hooks";

// Whether the window shows the page: closing the editor only hides its window, and a hidden
// editor gives back its large surfaces and bitmaps until it shows again.
export function usePageVisible(): boolean {
  const [visible, setVisible] = useState(() => document.visibilityState !== "hidden");
  useEffect(() => {
    const update = () => setVisible(document.visibilityState !== "hidden");
    document.addEventListener("visibilitychange", update);
    update();
    return () => document.removeEventListener("visibilitychange", update);
  }, []);
  return visible;
}
