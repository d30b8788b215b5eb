// Texts shared by the record screens: isolated numbers and the joined names
// of a record's clients, in the separator of the language in use.

/** Wraps a number or code in the direction isolates, so it reads whole inside Arabic text. */
export function isolate(text: string): string {
  return `\u2068${text}\u2069`;
}

export function join_names(names: readonly string[], language: string): string {
  return names.join(language === "ar" ? "، " : ", ");
}
