// The mark shadows against plain shadowBlur in the real web view, on the shared screens;
// reported to bench/webview_bench.cpp (mode shadow).
import { invoke } from "../src/ipc/transport";
import { shadowDifferences, type ShadowRow } from "./shadow-cases";

async function load(name: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = "/fixtures/" + name;
  await image.decode();
  return image;
}

async function main(): Promise<void> {
  const rows: ShadowRow[] = [];
  for (const name of ["ui1080.png", "ui4k.png"])
    rows.push(...shadowDifferences(name, await load(name)));
  await invoke("bench_report", { rows, error: null });
}

main().catch((error: unknown) => {
  void invoke("bench_report", {
    rows: [],
    error: String(error instanceof Error ? (error.stack ?? error.message) : error),
  });
});
