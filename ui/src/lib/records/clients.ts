// The client hooks: cached reads and the writes with what they make stale,
// and the picker item of a client.

import type { PickerItem } from "@/components/inputs/record-picker";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import { useWrite } from "@/lib/commands/write";
import type { ClientCreateInput, ClientDetail, ClientListInput, ClientListItem, ClientUpdateInput } from "@/lib/commands/types";
import { useRecordList } from "./query-input";

/** `heldIsFresh`: a client's line changes only by writes that mark every client list stale. */
export function useClientList(input: ClientListInput = {}, options: { heldIsFresh?: boolean } = {}) {
  return useRecordList(input, QUERY_KEYS.clientList, CommandClient.clientList, options);
}

export const CLIENT_CHANGES = { changes: () => ({ kind: "clientOrPowerOfAttorney" }) as const };

export function useCreateClient() {
  return useWrite((input: ClientCreateInput) => CommandClient.clientCreate(input), CLIENT_CHANGES);
}

export function useUpdateClient() {
  return useWrite((input: ClientUpdateInput) => CommandClient.clientUpdate(input), {
    ...CLIENT_CHANGES,
    keep: (client, detail: ClientDetail) => {
      client.setQueryData(QUERY_KEYS.client(detail.id), detail);
    },
  });
}

export function client_picker_item(item: ClientListItem): PickerItem {
  return { value: item.id, label: item.fullName, search: `${item.internalNumber} ${item.primaryPhone ?? ""}` };
}

const client_items = new WeakMap<readonly ClientListItem[], PickerItem[]>();
const NO_ITEMS: PickerItem[] = [];

/** The picker items of a client list, made once per answer and shared by every picker over it. */
export function client_picker_items(clients: readonly ClientListItem[] | undefined): PickerItem[] {
  if (!clients) return NO_ITEMS;
  let items = client_items.get(clients);
  if (!items) {
    items = clients.map(client_picker_item);
    client_items.set(clients, items);
  }
  return items;
}
