// The index's search and section filter. Everything they look at is in the page itself, so they
// work from the file system as well as from a server. The state is kept in the address's fragment
// (#q=TEXT&section=ID), so that a filtered index can be bookmarked or passed on.
(function () {
  'use strict';

  function fold(text) {
    return text.toLocaleLowerCase('ru').replace(/ё/g, 'е').replace(/\s+/g, ' ').trim();
  }

  function countText(count) {
    var tens = count % 100;
    var ones = count % 10;
    var word = 'работ';
    if (tens < 11 || tens > 14) {
      if (ones === 1) {
        word = 'работа';
      } else if (ones >= 2 && ones <= 4) {
        word = 'работы';
      }
    }
    return count + ' ' + word;
  }

  function readFragment() {
    var state = { q: '', section: '' };
    var fragment = window.location.hash.replace(/^#/, '');
    fragment.split('&').forEach(function (pair) {
      var at = pair.indexOf('=');
      if (at > 0) {
        var key = pair.slice(0, at);
        var value = '';
        try {
          value = decodeURIComponent(pair.slice(at + 1).replace(/\+/g, ' '));
        } catch (e) {
          value = '';
        }
        if (key === 'q' || key === 'section') {
          state[key] = value;
        }
      }
    });
    return state;
  }

  function writeFragment(state) {
    var parts = [];
    if (state.q) {
      parts.push('q=' + encodeURIComponent(state.q));
    }
    if (state.section) {
      parts.push('section=' + encodeURIComponent(state.section));
    }
    try {
      window.history.replaceState(null, '', parts.length ? '#' + parts.join('&') : ' ');
    } catch (e) {
      // Some browsers refuse to change the address of a local file; the filter works all the same.
    }
  }

  function start() {
    var search = document.getElementById('search');
    var section = document.getElementById('section-filter');
    var status = document.getElementById('status');
    var finder = document.getElementById('finder');
    if (!search || !section || !status || !finder) {
      return;
    }
    finder.hidden = false;
    var notice = document.getElementById('noscript');
    if (notice) {
      notice.hidden = true;
    }
    var sections = Array.prototype.slice.call(document.querySelectorAll('.work-section'));
    var cards = [];
    sections.forEach(function (block) {
      Array.prototype.forEach.call(block.querySelectorAll('.card'), function (card) {
        cards.push({ element: card, block: block, text: fold(card.getAttribute('data-search') ||
                                                            card.textContent) });
      });
    });

    function apply() {
      var words = fold(search.value).split(' ').filter(function (word) { return word; });
      var wanted = section.value;
      var shown = {};
      var works = {};
      cards.forEach(function (card) {
        var inSection = !wanted || card.block.getAttribute('data-section') === wanted;
        var matches = inSection && words.every(function (word) {
          return card.text.indexOf(word) >= 0;
        });
        card.element.hidden = !matches;
        if (matches) {
          shown[card.block.id] = true;
          works[card.element.getAttribute('data-work')] = true;
        }
      });
      sections.forEach(function (block) {
        block.hidden = !shown[block.id];
      });
      var count = Object.keys(works).length;
      status.textContent = count ? 'Найдено: ' + countText(count) : 'Ничего не найдено';
      writeFragment({ q: search.value, section: wanted });
    }

    var state = readFragment();
    search.value = state.q;
    if (state.section && section.querySelector('option[value="' + state.section.replace(/[^0-9a-z-]/g, '') + '"]')) {
      section.value = state.section;
    }
    search.addEventListener('input', apply);
    section.addEventListener('change', apply);
    finder.addEventListener('submit', function (event) {
      event.preventDefault();
      apply();
    });
    window.addEventListener('hashchange', function () {
      var next = readFragment();
      search.value = next.q;
      section.value = next.section;
      apply();
    });
    if (state.q || state.section) {
      apply();
    }
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }
})();
