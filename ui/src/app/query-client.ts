import { QueryClient } from "@tanstack/react-query";
import { share_answer } from "@/lib/commands/share-answer";

// Failures are shown, never retried behind the user's back; a refocus of the
// window does not refetch (the window of a desktop program gains focus often).
// An answer read again keeps what it shares with the one held (`share_answer`).
export function create_query_client(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { retry: false, refetchOnWindowFocus: false, structuralSharing: share_answer },
      mutations: { retry: false },
    },
  });
}
