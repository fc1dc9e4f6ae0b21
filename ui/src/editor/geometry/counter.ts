// A counter's disc: its radius in image pixels from its size step in points.
export function counterRadius(size: number, scale: number): number {
  return (size * 2.5 + 10) * scale;
}
