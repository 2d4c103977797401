import { defineConfig } from "vitest/config";

// Tests of the page and of the bridge scripts in a real browser (Debian's
// Chromium through playwright-core), with real layout and pointer events.
export default defineConfig({
  test: {
    root: import.meta.dirname,
    environment: "node",
    include: ["**/*.test.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    passWithNoTests: true,
  },
});
