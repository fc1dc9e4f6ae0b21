// The image round trips inside the real web view, through the page's own bindings: shot_png
// and export_image (copy) for every shot the native side offers. The native side times each
// call between the two marks around it (performance.now() has 1 ms resolution in WebKit);
// the page's own figures come along for comparison.
import { exportImage, fetchShotPng } from "../src/ipc/commands";
import { invoke } from "../src/ipc/transport";

interface BenchShot {
  readonly id: number;
  readonly name: string;
}

const kRounds = 10;
const kPings = 200;

const mark = (edge: "start" | "end", op: string, shot: number): Promise<void> =>
  invoke("bench_mark", { edge, op, shot });

async function timed(
  op: string,
  shot: number,
  call: () => Promise<unknown>,
  pageMs: number[],
): Promise<void> {
  await mark("start", op, shot);
  const t0 = performance.now();
  await call();
  pageMs.push(performance.now() - t0);
  await mark("end", op, shot);
}

async function main(): Promise<void> {
  // Past the first paint, so that the page's own start-up is not in the figures.
  await new Promise((resolve) => setTimeout(resolve, 500));
  // Small calls first: the native side subtracts one such round trip from every span.
  for (let i = 0; i < kPings; i += 1) await mark("start", "ping", 0);
  const shots = await invoke<BenchShot[]>("bench_shots");
  const page: Record<string, number[]> = {};
  for (const shot of shots) {
    const blob = await fetchShotPng(shot.id);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const pngMs: number[] = (page[`shot_png ${shot.name}`] = []);
    const exportMs: number[] = (page[`export_image ${shot.name}`] = []);
    for (let i = 0; i < kRounds; i += 1) {
      await timed(
        "shot_png",
        shot.id,
        () => fetchShotPng(shot.id).then((b) => b.arrayBuffer()),
        pngMs,
      );
    }
    for (let i = 0; i < kRounds; i += 1) {
      await timed("export_image", shot.id, () => exportImage(bytes, 1, { kind: "copy" }), exportMs);
    }
  }
  await invoke("bench_done", { page, error: null });
}

main().catch((error: unknown) => {
  void invoke("bench_done", {
    page: {},
    error: String(error instanceof Error ? (error.stack ?? error.message) : error),
  });
});
