// Start-up to a usable board, and the memory held after it: from exec until the first automatic
// save of a first start has landed on disk, less the 500 ms the page waits before that save,
// against a baseline window measured in the same run from exec until its page has loaded. A
// moment after that point both sides' peak resident sets are read: the UI process's own and the
// sum over the engine's child processes (every descendant). Results go out as "bench-result:"
// lines; a figure without a target has "target": null.
//
// Run under an X display, from the repository root:
//   xvfb-run -a node bench/e2e/boardfile_startup.mjs build/tessery BASELINE [RUNS]
// BASELINE is the host's minimal WebKitGTK window benchmark program (build/bench/
// host_minimal_window); it prints "loaded" when its page has loaded and, with
// TESSERY_LOAD_PROBE_HOLD set, runs on until it is ended. BENCH_QUICK=1 makes one run.
// Each run starts in fresh XDG folders, so every run of the program is a first start.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const DEBOUNCE_MS = 500;
const TIMEOUT_MS = 20_000;
// How long after the usable moment the memory is read: long enough for the first paint and the
// save's answer on the program's side, the same on both sides.
const SETTLE_MS = 1000;
const quick = !!process.env.BENCH_QUICK && process.env.BENCH_QUICK !== "0";
const [program, baseline, runsText = quick ? "1" : "10"] = process.argv.slice(2);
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

// Peak resident set in MiB of a process (VmHWM), 0 when it is gone.
function peakMiB(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    const match = /^VmHWM:\s+(\d+) kB/m.exec(status);
    return match ? Number(match[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

function descendants(pid) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The command name in parentheses may hold spaces; the parent follows the state.
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // Ended meanwhile.
    }
  }
  const found = [];
  const stack = [pid];
  while (stack.length) {
    for (const child of children.get(stack.pop()) ?? []) {
      found.push(child);
      stack.push(child);
    }
  }
  return found;
}

function memory(pid) {
  const engine = descendants(pid).reduce((sum, child) => sum + peakMiB(child), 0);
  return { ui: peakMiB(pid), engine };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function tesseryOnce() {
  const { root, env, boardFile } = freshEnv();
  const start = performance.now();
  const child = spawn(program, [], { env, stdio: "ignore" });
  try {
    let usable;
    for (;;) {
      try {
        if (statSync(boardFile).size > 0) {
          usable = performance.now() - start - DEBOUNCE_MS;
          break;
        }
      } catch {
        // Not written yet.
      }
      if (performance.now() - start > TIMEOUT_MS) throw new Error("no save within the time limit");
      if (child.exitCode !== null) throw new Error(`the program ended with ${child.exitCode}`);
      await sleep(1);
    }
    await sleep(SETTLE_MS);
    return { ms: usable, ...memory(child.pid) };
  } finally {
    await stopChild(child);
    removeFolder(root);
  }
}

async function baselineOnce() {
  const { root, env } = freshEnv();
  env.TESSERY_LOAD_PROBE_HOLD = "1";
  const start = performance.now();
  const child = spawn(baseline, [], { env, stdio: ["ignore", "pipe", "ignore"] });
  try {
    const loaded = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("the baseline did not load")), TIMEOUT_MS);
      let out = "";
      child.stdout.on("data", (chunk) => {
        out += chunk;
        if (out.includes("loaded\n")) {
          clearTimeout(timer);
          resolve(performance.now() - start);
        }
      });
      child.once("exit", (code) => {
        clearTimeout(timer);
        reject(new Error(`the baseline ended with ${code}`));
      });
    });
    await sleep(SETTLE_MS);
    return { ms: loaded, ...memory(child.pid) };
  } finally {
    await stopChild(child);
    removeFolder(root);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const board = [];
const base = [];
// Interleaved, so that both sides see the same load on a shared machine.
if (!quick) {
  await tesseryOnce();
  await baselineOnce();
}
for (let i = 0; i < runs; i++) {
  board.push(await tesseryOnce());
  base.push(await baselineOnce());
}
const figures = [
  ["start-up to a usable board", "ms", "ms", 1.25],
  ["memory: UI process peak", "ui", "MiB", 1.1],
  // Measured alongside, with no target of its own.
  ["memory: engine processes peak", "engine", "MiB", null],
];
console.log(`median of ${runs} runs         tessery   baseline   ratio`);
for (const [figure, key, unit, target] of figures) {
  const t = median(board.map((r) => r[key]));
  const b = median(base.map((r) => r[key]));
  console.log(
    `  ${figure.padEnd(30)} ${t.toFixed(1).padStart(7)} ${unit.padEnd(3)} ${b.toFixed(1).padStart(7)} ${unit.padEnd(3)} ${(t / b).toFixed(2)}`,
  );
}
for (const [figure, key, unit, target] of figures) {
  const t = median(board.map((r) => r[key]));
  const b = median(base.map((r) => r[key]));
  console.log(
    "bench-result: " +
      JSON.stringify({ figure, tessery: +t.toFixed(2), baseline: +b.toFixed(2), unit, target }),
  );
}
