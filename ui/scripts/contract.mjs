// Writes the page's side of the contract with the back end,
// src/lib/commands/contract.generated.ts, from what `qx-commands --describe`
// prints: the command names and each command's argument, the fixed lists of
// values (as const arrays and their union types) and the records the commands
// read and answer with.
//
//   build/bin/qx-commands --describe | node ui/scripts/contract.mjs -         writes the file
//   build/bin/qx-commands --describe | node ui/scripts/contract.mjs --check - fails if it differs
//
// A file name may stand for "-". `--out FILE` writes (or checks) another file.
import { Buffer } from "node:buffer";
import { readFileSync, writeFileSync } from "node:fs";
import process from "node:process";
import { fileURLToPath } from "node:url";

const DEFAULT_OUT = fileURLToPath(new URL("../src/lib/commands/contract.generated.ts", import.meta.url));
const WIDTH = 120;

// "PaymentMethod" -> "PAYMENT_METHODS", "AttachmentCategory" -> "ATTACHMENT_CATEGORIES".
export function list_constant(type_name) {
  const snake = type_name.replace(/([a-z0-9])([A-Z])/g, "$1_$2").toUpperCase();
  if (/[^AEIOU]Y$/.test(snake)) return `${snake.slice(0, -1)}IES`;
  if (/(S|X|CH|SH)$/.test(snake)) return `${snake}ES`;
  return `${snake}S`;
}

const quote = (text) => JSON.stringify(text);

function list_lines(head, items, tail) {
  const one_line = `${head}${items.join(", ")}${tail}`;
  if (one_line.length <= WIDTH) return [one_line];
  return [head.trimEnd(), ...items.map((item) => `  ${item},`), tail.trimStart()];
}

function field_type(field, records, lists) {
  if (field.values !== undefined && !lists.has(field.values)) {
    throw new Error(`${field.key}: unknown value list ${field.values}`);
  }
  const text = field.values ?? "string";
  const record = () => {
    if (!records.has(field.record)) throw new Error(`${field.key}: unknown record ${field.record}`);
    return field.record;
  };
  switch (field.kind) {
    case "text":
      return text;
    case "optionalText":
      return `${text} | null`;
    case "integer":
      return "number";
    case "optionalInteger":
      return "number | null";
    case "boolean":
      return "boolean";
    case "textList":
      return `${text}[]`;
    case "integerMap":
      return "Record<string, number>";
    case "record":
      return record();
    case "optionalRecord":
      return `${record()} | null`;
    case "recordList":
      return `${record()}[]`;
    default:
      throw new Error(`${field.key}: unknown kind ${field.kind}`);
  }
}

// A tagged record: one object type per text under its tag, joined as a union.
function tagged_lines(record, input, records, lists) {
  const variants = record.variants.map((variant) => {
    const fields = variant.fields.map((field) => {
      const left_out = input && field.mayBeLeftOut ? "?" : "";
      return `${field.key}${left_out}: ${field_type(field, records, lists)}`;
    });
    return `{ ${[`${record.tag}: ${quote(variant.tagValue)}`, ...fields].join("; ")} }`;
  });
  const secrets = [...new Set(record.variants.flatMap((variant) => variant.fields.filter((f) => f.secret).map((f) => f.key)))];
  const lines = secrets.length === 0 ? [] : [`/** Secrets (${secrets.join(", ")}): wiped once read, never written back. */`];
  const one_line = `export type ${record.name} = ${variants.join(" | ")};`;
  if (one_line.length <= WIDTH) return [...lines, one_line];
  return [...lines, `export type ${record.name} =`, ...variants.map((v, i) => `  | ${v}${i === variants.length - 1 ? ";" : ""}`)];
}

function record_lines(record, input, records, lists) {
  if (record.tag !== undefined) return tagged_lines(record, input, records, lists);
  const lines = [`export interface ${record.name} {`];
  for (const field of record.fields) {
    if (field.secret) lines.push("  /** A secret: wiped once read, never written back. */");
    const left_out = input && field.mayBeLeftOut ? "?" : "";
    lines.push(`  ${field.key}${left_out}: ${field_type(field, records, lists)};`);
  }
  lines.push("}");
  return lines;
}

// A command's argument object as the page passes it: its record under its key,
// or the described record of the keys a command reads itself. A value under a
// key that a command's own decoder reads without describing it is `unknown`.
function arg_type(command, records) {
  const arg = command.arg;
  const key = () => {
    if (typeof arg.key !== "string" || arg.key === "") throw new Error(`${command.name}: argument without a key`);
    return arg.key;
  };
  const record = () => {
    if (!records.has(arg.record)) throw new Error(`${command.name}: unknown record ${arg.record}`);
    return arg.record;
  };
  switch (arg.kind) {
    case "none":
      return "Record<string, never>";
    case "text":
    case "secret":
      return `{ ${key()}: string }`;
    case "flag":
      return `{ ${key()}: boolean }`;
    case "record":
      return `{ ${key()}: ${record()} }`;
    case "custom":
      return `{ ${key()}: ${arg.record === undefined ? "unknown" : record()} }`;
    case "decoded":
      return arg.record === undefined ? "Record<string, unknown>" : record();
    default:
      throw new Error(`${command.name}: unknown argument kind ${arg.kind}`);
  }
}

export function generate(description) {
  const lists = new Map(Object.entries(description.valueLists));
  const records = new Set([...description.inputs, ...description.answers].map((record) => record.name));
  const inputs = new Set(description.inputs.map((record) => record.name));
  const out = [
    "// Generated by ui/scripts/contract.mjs from `qx-commands --describe`; do not edit.",
    "// Regenerate: build/bin/qx-commands --describe | node ui/scripts/contract.mjs -",
    "",
    "// ---- commands, by name and route",
    "",
    "export const COMMAND_ROUTES = {",
    ...description.commands.map((command) => `  ${command.name}: ${quote(command.route)},`),
    "} as const;",
    "export type CommandName = keyof typeof COMMAND_ROUTES;",
    "",
    "// Each command's argument object: its record under its key, or the record of the",
    "// keys a command reads itself.",
    "export interface CommandArgs {",
    ...description.commands.map((command) => `  ${command.name}: ${arg_type(command, inputs)};`),
    "}",
    "",
    "// ---- fixed lists of values",
  ];
  for (const [name, values] of lists) {
    out.push("", ...list_lines(`export const ${list_constant(name)} = [`, values.map(quote), "] as const;"));
    out.push(`export type ${name} = (typeof ${list_constant(name)})[number];`);
  }
  out.push("", "// ---- the records the commands read (an optional field may be left out)");
  for (const record of description.inputs) out.push("", ...record_lines(record, true, records, lists));
  out.push("", "// ---- the stored records the commands answer with (an absent value is null)");
  for (const record of description.answers) out.push("", ...record_lines(record, false, records, lists));
  out.push("");
  return out.join("\n");
}

// Standard input read to its end. readFileSync(0) on a pipe fails with EAGAIN
// as soon as the writer is slower than the reader (Node 20), so the documented
// `qx-commands --describe | node ui/scripts/contract.mjs -` reads it as a stream.
async function read_stdin() {
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  return Buffer.concat(chunks).toString("utf8");
}

async function main(argv) {
  let check = false;
  let out_path = DEFAULT_OUT;
  let in_path;
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === "--check") check = true;
    else if (argv[i] === "--out" && i + 1 < argv.length) out_path = argv[++i];
    else if (in_path === undefined) in_path = argv[i];
    else in_path = null;
  }
  if (!in_path) {
    process.stderr.write("usage: node ui/scripts/contract.mjs [--check] [--out FILE] DESCRIPTION.json|-\n");
    return 2;
  }
  const text = generate(JSON.parse(in_path === "-" ? await read_stdin() : readFileSync(in_path, "utf8")));
  if (!check) {
    writeFileSync(out_path, text);
    return 0;
  }
  let current = null;
  try {
    current = readFileSync(out_path, "utf8");
  } catch {
    // compared below as missing
  }
  if (current === text) return 0;
  const now = current === null ? [] : current.split("\n");
  const then = text.split("\n");
  let line = 0;
  while (line < now.length && line < then.length && now[line] === then[line]) line += 1;
  process.stderr.write(
    `${out_path} is not what the back end describes (first difference at line ${line + 1}:\n` +
      `  checked in: ${now[line] ?? "(end of file)"}\n  described:  ${then[line] ?? "(end of file)"}).\n` +
      "Regenerate it: build/bin/qx-commands --describe | node ui/scripts/contract.mjs -\n",
  );
  return 1;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  process.exitCode = await main(process.argv.slice(2));
}
