import { defineConfig } from "vitest/config";

// The real program driven like a user through WebKitWebDriver, under the X display that the caller
// provides (scripts/test.sh runs these under xvfb-run). Each test starts its own program with its
// own XDG folders; files run one after another because they share the display.
export default defineConfig({
  test: {
    root: import.meta.dirname,
    environment: "node",
    include: ["**/*.test.ts"],
    testTimeout: 120_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    passWithNoTests: true,
  },
});
