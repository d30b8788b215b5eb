import { QueryClient } from "@tanstack/react-query";

// Failures are shown, never retried behind the user's back; a refocus of the
// window does not refetch (the window of a desktop program gains focus often).
export function create_query_client(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { retry: false, refetchOnWindowFocus: false },
      mutations: { retry: false },
    },
  });
}
