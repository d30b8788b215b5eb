// The client hooks: cached reads and the writes with what they make stale,
// and the picker item of a client.

import { useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import type { PickerItem } from "@/components/inputs/record-picker";
import { QUERY_KEYS, invalidate_after_write } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import type { ClientCreateInput, ClientDetail, ClientListInput, ClientListItem, ClientUpdateInput, Id } from "@/lib/commands/types";
import { useDebouncedInput } from "./query-input";

export function useClientList(input: ClientListInput = {}) {
  const debounced = useDebouncedInput(input);
  return useQuery({
    queryKey: QUERY_KEYS.clientList(debounced),
    queryFn: () => CommandClient.clientList(debounced),
  });
}

export function useClient(id: Id | undefined) {
  return useQuery({
    queryKey: QUERY_KEYS.client(id ?? ""),
    queryFn: () => CommandClient.clientGet(id ?? ""),
    enabled: Boolean(id),
  });
}

function after_client_write(client: QueryClient): Promise<void> {
  return invalidate_after_write(client, { kind: "clientOrPowerOfAttorney" });
}

export function useCreateClient() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: ClientCreateInput) => CommandClient.clientCreate(input),
    onSuccess: () => void after_client_write(client),
  });
}

export function useUpdateClient() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: ClientUpdateInput) => CommandClient.clientUpdate(input),
    onSuccess: (detail: ClientDetail) => {
      client.setQueryData(QUERY_KEYS.client(detail.id), detail);
      void after_client_write(client);
    },
  });
}

export function useArchiveClient() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (id: Id) => CommandClient.clientArchive(id),
    onSuccess: () => void after_client_write(client),
  });
}

export function useRestoreClient() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (id: Id) => CommandClient.clientRestore(id),
    onSuccess: () => void after_client_write(client),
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
