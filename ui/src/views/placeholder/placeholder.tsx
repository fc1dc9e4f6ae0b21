// Stand-in for a view that is not built yet: empty, but names itself for tests and people.
export function Placeholder({ name }: { name: string }) {
  return <div class="placeholder" data-placeholder={name} />;
}
