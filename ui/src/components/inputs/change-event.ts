/** The change report of the shared inputs, shaped like a native input's. */
export interface ValueChangeEvent {
  target: { name: string; value: string };
  type: "change";
}

export function value_change(name: string, value: string): ValueChangeEvent {
  return { target: { name, value }, type: "change" };
}
