// Start-up to a usable board: from exec until the first automatic save of a first start has landed
// on disk, less the 500 ms the page waits before that save, against a baseline program measured
// in the same run from exec until it ends by itself once its page has loaded.
//
// Run under an X display, from the repository root:
//   xvfb-run -a node bench/e2e/boardfile_startup.mjs build/tessery BASELINE [RUNS]
// BASELINE is the host's minimal WebKitGTK window benchmark program in its exit-on-load mode.
// Each run of the program starts in fresh XDG folders, so every run is a first start.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const DEBOUNCE_MS = 500;
const TIMEOUT_MS = 20_000;
const [program, baseline, runsText = "10"] = process.argv.slice(2);
if (!program || !baseline) {
  console.error("usage: boardfile_startup.mjs TESSERY BASELINE [RUNS]");
  process.exit(2);
}
const runs = Number(runsText);

function freshEnv() {
  const root = mkdtempSync(join(tmpdir(), "tessery-startup-bench-"));
  const env = { ...process.env, HOME: join(root, "home"), NO_AT_BRIDGE: "1" };
  for (const [name, folder] of [
    ["XDG_DATA_HOME", "data"],
    ["XDG_CONFIG_HOME", "config"],
    ["XDG_CACHE_HOME", "cache"],
    ["XDG_STATE_HOME", "state"],
    ["XDG_RUNTIME_DIR", "runtime"],
  ]) {
    env[name] = join(root, folder);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  mkdirSync(env.HOME, { recursive: true });
  return { root, env, boardFile: join(env.XDG_DATA_HOME, "com.orvik.velmora", "app-data.json") };
}

// The engine's helper processes may still be writing their caches for a moment after the program
// ends; a folder left behind in the temporary folder is no failure of the benchmark.
function removeFolder(root) {
  try {
    rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch {
    // Left for the system's temporary-folder cleaning.
  }
}

function stopChild(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

async function tesseryOnce() {
  const { root, env, boardFile } = freshEnv();
  const start = performance.now();
  const child = spawn(program, [], { env, stdio: "ignore" });
  try {
    for (;;) {
      try {
        if (statSync(boardFile).size > 0) return performance.now() - start - DEBOUNCE_MS;
      } catch {
        // Not written yet.
      }
      if (performance.now() - start > TIMEOUT_MS) throw new Error("no save within the time limit");
      if (child.exitCode !== null) throw new Error(`the program ended with ${child.exitCode}`);
      await new Promise((resolve) => setTimeout(resolve, 1));
    }
  } finally {
    await stopChild(child);
    removeFolder(root);
  }
}

async function baselineOnce() {
  const { root, env } = freshEnv();
  const start = performance.now();
  const child = spawn(baseline, [], { env, stdio: "ignore" });
  const timer = setTimeout(() => child.kill("SIGKILL"), TIMEOUT_MS);
  const code = await new Promise((resolve) => child.once("exit", (c) => resolve(c)));
  clearTimeout(timer);
  removeFolder(root);
  if (code !== 0) throw new Error(`the baseline ended with ${code}`);
  return performance.now() - start;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const board = [];
const base = [];
// Interleaved, so that both sides see the same load on a shared machine.
await tesseryOnce();
await baselineOnce();
for (let i = 0; i < runs; i++) {
  board.push(await tesseryOnce());
  base.push(await baselineOnce());
}
const ratio = median(board) / median(base);
console.log(`start-up to a usable board (median of ${runs}): ${median(board).toFixed(1)} ms`);
console.log(`baseline window with its page loaded (median of ${runs}): ${median(base).toFixed(1)} ms`);
console.log(`ratio: ${ratio.toFixed(2)} (target 1.30 or less)`);
