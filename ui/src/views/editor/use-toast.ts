import { useEffect, useRef, useState } from "preact/hooks";

export const toastTime = 3000;

// One toast text at a time; it goes 3 s after the shown text last changed.
export function useToast(): [string | null, (text: string) => void] {
  const [toast, setToast] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  const show = (text: string) => {
    setToast(text);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => setToast(null), toastTime);
  };
  return [toast, show];
}
