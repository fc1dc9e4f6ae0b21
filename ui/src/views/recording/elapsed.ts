// The recording bar's running time: whole seconds since the start, shown as minutes without
// padding or limit and two-digit seconds (0:00, 0:59, 1:00, 75:03).

export function elapsedSeconds(now: number, start: number): number {
  return Math.max(0, Math.floor((now - start) / 1000));
}

export function elapsedText(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  return `${minutes}:${rest < 10 ? "0" : ""}${rest}`;
}
