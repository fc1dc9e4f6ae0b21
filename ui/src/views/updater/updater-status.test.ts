import { describe, expect, it } from "vitest";
import type { UpdateInfo } from "../../ipc/types";
import {
  formatMegabytes,
  progressText,
  statusText,
  UpdaterFlow,
  type UpdateStatus,
  type UpdaterBackend,
} from "./updater-status";

describe("texts", () => {
  it("writes megabytes from integer bytes, half away from zero, in German notation", () => {
    const rows: [number, string][] = [
      [0, "0,0 MB"],
      [1_150_000, "1,2 MB"],
      [1_250_000, "1,3 MB"],
      [1_249_999, "1,2 MB"],
      [12_300_000, "12,3 MB"],
      [1_234_567_890, "1.234,6 MB"],
    ];
    for (const [bytes, text] of rows) expect(formatMegabytes(bytes)).toBe(text);
  });

  it("shows the whole percentage, the amount without a total, and installing at the end", () => {
    expect(progressText({ downloaded: 29, total: 100 })).toBe("Lade herunter … 29 % von 0,0 MB");
    expect(progressText({ downloaded: 999, total: 1000 })).toBe("Lade herunter … 99 % von 0,0 MB");
    expect(progressText({ downloaded: 5_200_000, total: 12_300_000 })).toBe(
      "Lade herunter … 42 % von 12,3 MB",
    );
    expect(progressText({ downloaded: 1_150_000, total: null })).toBe("Lade herunter … 1,2 MB");
    expect(progressText({ downloaded: 1_150_000, total: 0 })).toBe("Lade herunter … 1,2 MB");
    expect(progressText({ downloaded: 1000, total: 1000 })).toBe("Installiere …");
    expect(
      statusText({ kind: "installing", version: "0.4.1", progress: { downloaded: 2, total: 1 } }),
    ).toBe("Version 0.4.1: Installiere …");
    expect(statusText({ kind: "installing", version: "0.4.1", progress: null })).toBe(
      "Version 0.4.1: Starte …",
    );
  });
});

// A back end whose answers the test releases one by one.
class Deferred<T> {
  resolve!: (value: T) => void;
  reject!: (error: unknown) => void;
  promise = new Promise<T>((resolve, reject) => {
    this.resolve = resolve;
    this.reject = reject;
  });
}

function backend() {
  const calls: string[] = [];
  const pending = {
    available: new Deferred<UpdateInfo | null>(),
    check: new Deferred<UpdateInfo | null>(),
    install: new Deferred<void>(),
  };
  const api: UpdaterBackend = {
    availableUpdate: () => (calls.push("available_update"), pending.available.promise),
    checkForUpdate: () => (calls.push("check_for_update"), pending.check.promise),
    installUpdate: () => (calls.push("install_update"), pending.install.promise),
  };
  return { api, calls, pending };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("UpdaterFlow", () => {
  it("installs a known update at once without a check, and follows only its progress", async () => {
    const { api, calls, pending } = backend();
    const seen: string[] = [];
    const flow = new UpdaterFlow(api, (s) => seen.push(statusText(s)));
    flow.progress({ downloaded: 1, total: 2 }); // stray: not installing yet
    void flow.start();
    pending.available.resolve({ version: "0.4.1" });
    await tick();
    flow.progress({ downloaded: 262_144, total: 1_000_000 });
    flow.progress({ downloaded: 1_000_000, total: 1_000_000 });
    expect(calls).toEqual(["available_update", "install_update"]);
    expect(seen).toEqual([
      "Version 0.4.1: Starte …",
      "Version 0.4.1: Lade herunter … 26 % von 1,0 MB",
      "Version 0.4.1: Installiere …",
    ]);
  });

  it("checks when nothing is known: up to date, or found and installed, or the rejection", async () => {
    const upToDate = backend();
    const a = new UpdaterFlow(upToDate.api, () => undefined);
    void a.start();
    upToDate.pending.available.resolve(null);
    await tick();
    expect(a.status).toEqual({ kind: "checking" });
    upToDate.pending.check.resolve(null);
    await tick();
    expect(a.status).toEqual({ kind: "current" });
    a.progress({ downloaded: 5, total: 10 });
    expect(a.status).toEqual({ kind: "current" });

    const found = backend();
    const b = new UpdaterFlow(found.api, () => undefined);
    void b.start();
    found.pending.available.resolve(null);
    await tick();
    found.pending.check.resolve({ version: "0.5.0" });
    await tick();
    expect(found.calls).toEqual(["available_update", "check_for_update", "install_update"]);
    const text = "Das Update konnte nicht installiert werden: invalid updater binary format";
    found.pending.install.reject(text);
    await tick();
    expect(b.status).toEqual<UpdateStatus>({ kind: "failed", message: text });

    const refused = backend();
    const c = new UpdaterFlow(refused.api, () => undefined);
    void c.checkAndInstall();
    refused.pending.check.reject(
      "Der Update-Server ist nicht erreichbar. Bitte die Internetverbindung prüfen.",
    );
    await tick();
    expect(statusText(c.status)).toBe(
      "Der Update-Server ist nicht erreichbar. Bitte die Internetverbindung prüfen.",
    );
  });

  it("starts nothing once the panel has gone", async () => {
    const { api, calls, pending } = backend();
    const flow = new UpdaterFlow(api, () => undefined);
    void flow.start();
    flow.close();
    pending.available.resolve({ version: "0.4.1" });
    await tick();
    expect(calls).toEqual(["available_update"]);
  });
});
