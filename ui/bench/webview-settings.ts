// Saves of the settings inside the real web view, through the page's own binding: a plain
// change (one switch) and a hotkey change (the back end grabs the keys anew), 50 of each. The
// native side times each save between the two marks around it.
import { getSettings, setSettings } from "../src/ipc/commands";
import { invoke } from "../src/ipc/transport";

const kRounds = 50;
const kPings = 200;

const mark = (edge: "start" | "end", op: string): Promise<void> =>
  invoke("bench_mark", { edge, op, shot: 0 });

async function main(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 500));
  for (let i = 0; i < kPings; i += 1) await mark("start", "ping");
  const settings = await getSettings();
  const page: Record<string, number[]> = { plain: [], hotkey: [] };
  for (let i = 0; i < kRounds; i += 1) {
    settings.escSaves = !settings.escSaves;
    await mark("start", "plain");
    const t0 = performance.now();
    await setSettings(settings);
    page["plain"]!.push(performance.now() - t0);
    await mark("end", "plain");
  }
  for (let i = 0; i < kRounds; i += 1) {
    settings.hotkeys = { ...settings.hotkeys, area: i % 2 ? "Control+Shift+2" : "Control+Shift+9" };
    await mark("start", "hotkey");
    const t0 = performance.now();
    const refused = await setSettings(settings);
    page["hotkey"]!.push(performance.now() - t0);
    await mark("end", "hotkey");
    if (refused.length > 0) throw new Error(refused.join("; "));
  }
  await invoke("bench_done", { page, error: null });
}

main().catch((error: unknown) => {
  void invoke("bench_done", { page: {}, error: String(error) });
});
