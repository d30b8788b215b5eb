// The search rule of the record pickers: Arabic letters folded the way users
// type them, and telephone numbers found by their digits.

import { fold_digits } from "./digits";

export function fold_arabic_for_search(text: string): string {
  return fold_digits(text)
    .replace(/[\u064B-\u0670\u065F\u0640]/g, "")
    .replace(/[أإآٱ]/g, "ا")
    .replace(/ى/g, "ي")
    .replace(/ة/g, "ه")
    .trim()
    .replace(/\s+/g, " ")
    .toLowerCase();
}

export function digits_only(text: string): string {
  return fold_digits(text).replace(/\D/g, "");
}

export function matches_search(item_text: string, query: string): boolean {
  const folded_query = fold_arabic_for_search(query);
  if (folded_query === "" || fold_arabic_for_search(item_text).includes(folded_query)) return true;
  const query_digits = digits_only(query);
  return query_digits.length >= 3 && digits_only(item_text).includes(query_digits);
}
