// The generated vaults of the window benchmarks (bench/agenda.js,
// bench/bridge-answers.js): `qx-bench-hearings --gen` sets up a vault in a data
// folder and fills it around today, at an office's size or ten times that.
import { execFileSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, renameSync, rmSync } from "node:fs";
import { join } from "node:path";
import { BUILD } from "../tests/e2e/helpers.js";

const GENERATOR = join(BUILD, "bin", "qx-bench-hearings");

// The password every generated vault is set up with.
export const BENCH_PASSWORD = "benchmark password";

// QX_BENCH_VAULTS=DIR keeps each generated vault in DIR (made on its first
// run, dated around that day) and copies it for the next runs of the same day.
export function generate(home, factor) {
  const kept = process.env.QX_BENCH_VAULTS;
  if (!kept) return execFileSync(GENERATOR, ["--gen", home, String(factor)]);
  const day = new Date();
  const source = join(kept, `agenda-${factor}-${day.getFullYear()}-${day.getMonth() + 1}-${day.getDate()}`);
  if (!existsSync(source)) {
    const part = `${source}.part`;
    rmSync(part, { recursive: true, force: true });
    mkdirSync(part, { recursive: true });
    execFileSync(GENERATOR, ["--gen", part, String(factor)]);
    renameSync(part, source);
  }
  cpSync(source, home, { recursive: true });
}
