import { afterAll, beforeAll, it } from "vitest";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { repoRoot, startHarness, type Harness } from "../harness";
const DOCS = Number(process.env.PROBE_DOCS ?? 200);
let h: Harness;
beforeAll(async () => { h = await startHarness(); });
afterAll(async () => { await h?.close(); });
it("probe", async () => {
  const floor = JSON.parse(execFileSync(path.join(repoRoot, "bench", "archive-floor.sh"), [String(DOCS), "--runs", "1"], { encoding: "utf8" }).trim().split("\n").pop()!);
  console.log("floor", JSON.stringify(floor));
  await h.openApp({ width: 1280, height: 800 });
  const cdp = await h.context.newCDPSession(h.page);
  if (process.env.PROBE_PROFILE) { await cdp.send("Profiler.enable"); await cdp.send("Profiler.setSamplingInterval", { interval: 500 }); await cdp.send("Profiler.start"); }
  await cdp.send("Performance.enable");
  const metrics = async () => Object.fromEntries(((await cdp.send("Performance.getMetrics")) as { metrics: { name: string; value: number }[] }).metrics.map((m) => [m.name, m.value]));
  const m0 = await metrics();
  const t0 = Date.now();
  await h.emitOpenFiles([floor.archive]);
  let last = -1;
  for (;;) {
    const s = await h.page.evaluate(() => ({ tabs: document.querySelector(".tab-strip-count")?.textContent, running: !!document.querySelector(".batch-progress"), progress: document.querySelector(".batch-progress")?.textContent }));
    const calls = h.calls.length;
    if (calls !== last) console.log(`${Date.now() - t0} ms tabs=${s.tabs} calls=${calls} ${s.progress ?? ""}`);
    last = calls;
    if (!s.running && Number(s.tabs) === DOCS) break;
    if (Date.now() - t0 > 240000) { console.log("gave up"); break; }
    await new Promise((r) => setTimeout(r, 1000));
  }
  const m1 = await metrics();
  for (const k of ["TaskDuration", "ScriptDuration", "LayoutDuration", "RecalcStyleDuration", "LayoutCount", "RecalcStyleCount", "Nodes", "JSHeapUsedSize"]) console.log(k, (m1[k] - (k === "Nodes" || k === "JSHeapUsedSize" ? 0 : m0[k])).toFixed(3));
  console.log(`done ${Date.now() - t0} ms vs floor ${floor.total_ms}`);
  const byCmd: Record<string, number> = {};
  for (const c of h.calls) byCmd[c.cmd] = (byCmd[c.cmd] ?? 0) + 1;
  console.log(JSON.stringify(byCmd));
  if (process.env.PROBE_PROFILE) { const { profile } = await cdp.send("Profiler.stop"); writeFileSync("/tmp/h16/probe.cpuprofile", JSON.stringify(profile)); }
}, 600000);
