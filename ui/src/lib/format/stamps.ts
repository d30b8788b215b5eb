function pad(value: number, width = 2): string {
  return String(value).padStart(width, "0");
}

/** Local time as YYYY-MM-DD-HH-MM-SS: the "stamp" of a backup. */
export function local_stamp(at: Date = new Date()): string {
  return [
    pad(at.getFullYear(), 4),
    pad(at.getMonth() + 1),
    pad(at.getDate()),
    pad(at.getHours()),
    pad(at.getMinutes()),
    pad(at.getSeconds()),
  ].join("-");
}

/** Local time as YYYY-MM-DD-HHMM: the "stamp" of an export. */
export function export_stamp(at: Date = new Date()): string {
  const parts = local_stamp(at).split("-");
  return `${parts.slice(0, 4).join("-")}${parts[4]}`;
}
