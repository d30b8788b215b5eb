import type { ReactNode } from "react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import { BrowserRouter } from "react-router";
import { create_query_client } from "@/app/query-client";

export function test_query_client(): QueryClient {
  return create_query_client();
}

export function render_with_client(ui: ReactNode, client: QueryClient = test_query_client()) {
  return { client, ...render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>) };
}

/** Renders a screen under the page's router at `path`, so links and parameters work as in the window. */
export function render_at(path: string, ui: ReactNode, client: QueryClient = test_query_client()) {
  window.history.replaceState(null, "", path);
  return render_with_client(<BrowserRouter>{ui}</BrowserRouter>, client);
}
