// The updater panel's state and texts, and the flow that drives it: look for an update when the
// panel opens, install a found one at once, follow the download.
import type { DownloadProgress, UpdateInfo } from "../../ipc/types";

export type UpdateStatus =
  | { kind: "checking" }
  | { kind: "current" }
  | { kind: "installing"; version: string; progress: DownloadProgress | null }
  | { kind: "failed"; message: string };

// Decimal megabytes with one decimal, rounded half away from zero, in German notation. Counted
// in integers: (1150000 / 1e6).toFixed(1) would give "1.1".
export function formatMegabytes(bytes: number): string {
  const tenths = Math.floor((bytes + 50_000) / 100_000);
  const whole = Math.floor(tenths / 10)
    .toString()
    .replace(/\B(?=(\d{3})+(?!\d))/gu, ".");
  return `${whole},${tenths % 10} MB`;
}

export function progressText({ downloaded, total }: DownloadProgress): string {
  if (total === null || total === 0) return `Lade herunter … ${formatMegabytes(downloaded)}`;
  if (downloaded >= total) return "Installiere …";
  // Multiplied first: 29 / 100 * 100 is 28.999… in floating point.
  const percent = Math.floor((downloaded * 100) / total);
  return `Lade herunter … ${percent} % von ${formatMegabytes(total)}`;
}

export function statusText(status: UpdateStatus): string {
  switch (status.kind) {
    case "checking":
      return "Suche nach Updates …";
    case "current":
      return "Tovrin ist auf dem neuesten Stand.";
    case "installing":
      return `Version ${status.version}: ${status.progress ? progressText(status.progress) : "Starte …"}`;
    case "failed":
      return status.message;
  }
}

export function isBusy(status: UpdateStatus): boolean {
  return status.kind === "checking" || status.kind === "installing";
}

export interface UpdaterBackend {
  availableUpdate(): Promise<UpdateInfo | null>;
  checkForUpdate(): Promise<UpdateInfo | null>;
  installUpdate(): Promise<void>;
}

function messageOf(error: unknown): string {
  return typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
}

// One panel's flow; closed when the panel goes, after which nothing new starts.
export class UpdaterFlow {
  private current: UpdateStatus = { kind: "checking" };
  private open = true;

  constructor(
    private readonly backend: UpdaterBackend,
    private readonly onStatus: (status: UpdateStatus) => void,
  ) {}

  get status(): UpdateStatus {
    return this.current;
  }

  close(): void {
    this.open = false;
  }

  // The opening sequence; a failure of available_update rejects (the caller logs it) and
  // leaves the status "checking".
  async start(): Promise<void> {
    const known = await this.backend.availableUpdate();
    if (!this.open) return;
    if (known) await this.startInstall(known.version);
    else await this.checkAndInstall();
  }

  async checkAndInstall(): Promise<void> {
    this.set({ kind: "checking" });
    let found: UpdateInfo | null;
    try {
      found = await this.backend.checkForUpdate();
    } catch (error) {
      this.set({ kind: "failed", message: messageOf(error) });
      return;
    }
    if (found) {
      if (this.open) await this.startInstall(found.version);
    } else {
      this.set({ kind: "current" });
    }
  }

  async startInstall(version: string): Promise<void> {
    this.set({ kind: "installing", version, progress: null });
    try {
      await this.backend.installUpdate();
    } catch (error) {
      this.set({ kind: "failed", message: messageOf(error) });
    }
  }

  // An update-progress payload: kept only while installing.
  progress(progress: DownloadProgress): void {
    if (this.current.kind === "installing") this.set({ ...this.current, progress });
  }

  private set(status: UpdateStatus): void {
    this.current = status;
    if (this.open) this.onStatus(status);
  }
}
