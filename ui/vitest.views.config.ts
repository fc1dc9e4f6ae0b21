// View tests: the built page in headless Chromium against the fake back end.
//   npx vitest run --config vitest.views.config.ts
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/views/**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 120_000,
    // Exports of a 1080p canvas take seconds on a loaded machine.
    expect: { poll: { timeout: 10_000 } },
  },
});
