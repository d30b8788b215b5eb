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

/** A text made ready for many searches: its letters folded, and its digits. */
export interface SearchKey {
  folded: string;
  digits: string;
}

/** Folds a text once; a list keeps its keys and every query is matched against them. */
export function search_key_of(text: string): SearchKey {
  return { folded: fold_arabic_for_search(text), digits: digits_only(text) };
}

/** A query that folds to nothing (spaces, marks, a tatweel): it matches every text. */
export function is_blank_query(query: string): boolean {
  return fold_arabic_for_search(query) === "";
}

/**
 * The test of one query, folded once, against keys folded beforehand: a blank
 * query matches everything; otherwise the folded letters, or three digits or
 * more of the query among the text's digits.
 */
export function search_matcher(query: string): (key: SearchKey) => boolean {
  const folded_query = fold_arabic_for_search(query);
  if (folded_query === "") return () => true;
  const query_digits = digits_only(query);
  const by_digits = query_digits.length >= 3;
  return (key) => key.folded.includes(folded_query) || (by_digits && key.digits.includes(query_digits));
}

export function matches_search(item_text: string, query: string): boolean {
  return search_matcher(query)(search_key_of(item_text));
}
