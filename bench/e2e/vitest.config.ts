import { defineConfig } from "vitest/config";

// Benchmarks of the real program through WebKitWebDriver, under the X display that the caller
// provides.
export default defineConfig({
  test: {
    root: import.meta.dirname,
    environment: "node",
    globals: true,
    include: ["*.bench.ts"],
    testTimeout: 600_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
