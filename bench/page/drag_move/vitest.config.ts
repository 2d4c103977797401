import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: import.meta.dirname + "/..",
    environment: "node",
    globals: true,
    include: ["drag_move.bench.ts"],
    testTimeout: 180_000,
  },
});
