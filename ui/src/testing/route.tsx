import type { ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import userEvent from "@testing-library/user-event";
import { screen } from "@testing-library/react";
import type { QueryClient } from "@tanstack/react-query";
import { render_with_client, test_query_client } from "./render";

function Location() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

/** Renders a screen at its route, with the address shown for the test to read. */
export function render_at(path: string, pattern: string, element: ReactNode, client: QueryClient = test_query_client()) {
  const user = userEvent.setup();
  const view = render_with_client(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path={pattern} element={element} />
        <Route path="*" element={null} />
      </Routes>
      <Location />
    </MemoryRouter>,
    client,
  );
  return { ...view, user, client, location: () => screen.getByTestId("location").textContent };
}
