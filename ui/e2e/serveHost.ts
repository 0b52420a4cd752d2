// A `telvaro-ebelge-cli serve` process: JSON request lines in, reply lines out, matched by id.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { createInterface } from "node:readline";

export interface HostReply {
  ok: boolean;
  value: unknown;
}

export class ServeHost {
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly pending = new Map<number, (line: string) => void>();
  private nextId = 1;
  private stderr = "";
  private exited: string | null = null;

  constructor(cliPath: string) {
    this.child = spawn(cliPath, ["serve"], { stdio: ["pipe", "pipe", "pipe"] });
    this.child.stderr.on("data", (chunk) => (this.stderr += String(chunk)));
    this.child.on("error", (err) => this.fail(`cannot start ${cliPath}: ${err.message}`));
    this.child.on("exit", (code, signal) => this.fail(`serve exited (${signal ?? code}): ${this.stderr.trim()}`));
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      if (!line.trim()) return;
      // Only the id is read here; the whole reply is parsed by whoever asked, as text or value.
      const id = Number(/^\{"id":(\d+)/.exec(line)?.[1] ?? (JSON.parse(line) as { id: number }).id);
      const resolve = this.pending.get(id);
      this.pending.delete(id);
      resolve?.(line);
    });
  }

  private fail(reason: string) {
    this.exited ??= reason;
    for (const resolve of this.pending.values()) resolve(JSON.stringify({ id: 0, ok: false, value: reason }));
    this.pending.clear();
  }

  // The reply line as the host wrote it: {"id","ok","value"}. Large replies cross into the page
  // as one text, as they do in the window, instead of as an object graph.
  invokeText(cmd: string, args: Record<string, unknown>): Promise<string> {
    if (this.exited) return Promise.resolve(JSON.stringify({ id: 0, ok: false, value: this.exited }));
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.child.stdin.write(JSON.stringify({ id, cmd, args }) + "\n");
    });
  }

  async invoke(cmd: string, args: Record<string, unknown>): Promise<HostReply> {
    const reply = JSON.parse(await this.invokeText(cmd, args)) as HostReply;
    return { ok: reply.ok, value: reply.value };
  }

  async close(): Promise<void> {
    if (this.exited || this.child.exitCode !== null) return;
    const done = new Promise<void>((resolve) => this.child.once("exit", () => resolve()));
    this.child.stdin.end(); // end of input: the server answers what is running and exits
    const timer = setTimeout(() => this.child.kill("SIGKILL"), 5000);
    await done;
    clearTimeout(timer);
  }
}
