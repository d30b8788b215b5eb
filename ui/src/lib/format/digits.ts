/** Arabic-Indic (U+0660..) and extended Arabic-Indic (U+06F0..) digits to ASCII. */
export function fold_digits(text: string): string {
  return text.replace(/[\u0660-\u0669\u06F0-\u06F9]/g, (ch) => {
    const code = ch.charCodeAt(0);
    return String(code >= 0x06f0 ? code - 0x06f0 : code - 0x0660);
  });
}
