// Round trips of the command bridge in the real program, through one
// WebDriver session: 2,000 `invoke("greet")` in sequence against 2,000 bare
// POSTs to the same custom-scheme handler that it answers with a constant
// refusal (no bridge headers), alternated in rounds; then 1,000 commands in
// flight at once. Env: TESSERY (the program), PORT (the driver's), BENCH_ROUNDS (default 3),
// BENCH_QUICK=1 (one round).
const base = `http://127.0.0.1:${process.env.PORT}`;
const quick = !!process.env.BENCH_QUICK && process.env.BENCH_QUICK !== "0";
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? (quick ? 1 : 3));

async function call(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(300_000),
  });
  const json = await response.json();
  if (!response.ok)
    throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(json)}`);
  return json.value;
}

for (let i = 0; i < 100; i++) {
  try {
    await call("GET", "/status");
    break;
  } catch {
    await new Promise((r) => setTimeout(r, 100));
  }
}
const { sessionId: id } = await call("POST", "/session", {
  capabilities: {
    alwaysMatch: {
      "webkitgtk:browserOptions": { binary: process.env.TESSERY, args: ["--automation"] },
    },
  },
});
const run = (body) =>
  call("POST", `/session/${id}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
             (async () => { ${body} })().then(done, (e) => done({ thrown: String(e) }));`,
    args: [],
  });

let failed = false;
try {
  for (let i = 0; i < 100; i++) {
    const url = await call("GET", `/session/${id}/url`);
    if (url.startsWith("tessery:")) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  await call("POST", `/session/${id}/timeouts`, { script: 280_000 });

  // Alternating chunks of 200 keep a busy machine's drift out of the ratio.
  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    rounds.push(
      await run(`let bare = 0, invoke = 0;
        for (let chunk = 0; chunk < 10; chunk++) {
          let t = performance.now();
          for (let i = 0; i < 200; i++) {
            const r = await fetch("ipc://localhost/greet", { method: "POST", body: "{}" });
            await r.text();
          }
          bare += performance.now() - t;
          t = performance.now();
          for (let i = 0; i < 200; i++) await __HOST_INTERNALS__.invoke("greet", { name: "n" + i });
          invoke += performance.now() - t;
        }
        return { bare, invoke };`),
    );
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const bare = median(rounds.map((r) => r.bare));
  const invoke = median(rounds.map((r) => r.invoke));
  const ratio = median(rounds.map((r) => r.invoke / r.bare));
  console.log(`sequential, 2,000 each (median of ${ROUNDS} rounds):`);
  console.log(`  bare POST  ${bare.toFixed(0)} ms  (${((bare / 2000) * 1000).toFixed(0)} us each)`);
  console.log(
    `  invoke     ${invoke.toFixed(0)} ms  (${((invoke / 2000) * 1000).toFixed(0)} us each)`,
  );
  console.log(`  ratio      ${ratio.toFixed(2)}x  (target <= 1.25x)`);
  console.log(
    "bench-result: " +
      JSON.stringify({
        figure: "command round trip, 2,000 greet",
        tessery: +invoke.toFixed(2),
        baseline: +bare.toFixed(2),
        unit: "ms",
        target: 1.25,
      }),
  );

  const burst = await run(`const n = 1000;
    // The board keeps its own listener's callback; count only what the burst leaves.
    const before = __HOST_INTERNALS__.callbacks.size;
    const t = performance.now();
    const answers = await Promise.all(
      Array.from({ length: n }, (_, i) => __HOST_INTERNALS__.invoke("greet", { name: "b" + i })));
    const elapsed = performance.now() - t;
    const right = answers.filter((a, i) => a.startsWith("Hello, b" + i + "!")).length;
    return { elapsed, right, left: __HOST_INTERNALS__.callbacks.size - before };`);
  const perBurst = burst.elapsed / 1000;
  const perSeq = invoke / 2000;
  console.log(
    `1,000 in flight: ${burst.elapsed.toFixed(0)} ms (${(perBurst * 1000).toFixed(0)} us each),` +
      ` ${burst.right} answered correctly, ${burst.left} callbacks left`,
  );
  if (burst.right !== 1000 || burst.left !== 0) {
    console.log("FAIL: not every command was answered exactly once");
    failed = true;
  }
  console.log(
    `  per command in flight / sequential: ${(perBurst / perSeq).toFixed(2)} (target <= 1)`,
  );
  console.log(
    "bench-result: " +
      JSON.stringify({
        figure: "1,000 greet in flight against in sequence",
        tessery: +burst.elapsed.toFixed(2),
        baseline: +(perSeq * 1000).toFixed(2),
        unit: "ms",
        target: 1,
      }),
  );
} finally {
  await call("DELETE", `/session/${id}`);
}
process.exit(failed ? 1 : 0);
